#include "platform/browser/browser.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/log/log.h"

extern char** environ;

namespace kst::browser {
namespace {

constexpr std::string_view kTarget = "kst_common::platform::browser";

// Waits for the launcher so that it leaves no zombie behind, and logs a
// failure it reports through its exit status.
void reap_in_background(pid_t pid, std::string program) {
    std::thread([pid, program = std::move(program)] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            log::error(kTarget, "{} exited with status {}", program, WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            log::error(kTarget, "{} ended by signal {}", program, WTERMSIG(status));
        }
    }).detach();
}

}  // namespace

std::expected<void, std::string> open_url_with(const std::string& program, std::string_view url) {
    std::string address(url);
    char* argv[] = {const_cast<char*>(program.c_str()), address.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) return std::unexpected("cannot start " + program + ": " + std::strerror(error));
    reap_in_background(pid, program);
    return {};
}

std::expected<void, std::string> open_url(std::string_view url) { return open_url_with("xdg-open", url); }

std::optional<std::string> file_url(const std::filesystem::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return std::nullopt;
    std::string url(uri);
    g_free(uri);
    return url;
}

}  // namespace kst::browser
