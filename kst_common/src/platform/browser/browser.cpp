#include "platform/browser/browser.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kst::browser {
namespace {

// Waits for the launcher so that it leaves no zombie behind, and hands a
// failure it reports through its exit status to `on_failure`.
void reap_in_background(pid_t pid, std::string program, FailureHandler on_failure) {
    // Detached, so the handler may run after the caller has returned; the thread owns moved copies
    // of the name and handler.
    std::thread([pid, program = std::move(program), on_failure = std::move(on_failure)] {
        int status = 0;
        // Retried on EINTR so that a signal does not leave the child unreaped.
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            on_failure(program + " exited with status " + std::to_string(WEXITSTATUS(status)));
        } else if (WIFSIGNALED(status)) {
            on_failure(program + " ended by signal " + std::to_string(WTERMSIG(status)));
        }
    }).detach();
}

}  // namespace

void open_url_with(const std::string& program, std::string_view url, FailureHandler on_failure) {
    std::string address(url);
    // posix_spawnp takes char* arguments, so the address is first copied into a writable string.
    char* argv[] = {const_cast<char*>(program.c_str()), address.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        on_failure("cannot start " + program + ": " + std::strerror(error));
        return;
    }
    reap_in_background(pid, program, std::move(on_failure));
}

void open_url(std::string_view url, FailureHandler on_failure) {
    open_url_with("xdg-open", url, std::move(on_failure));
}

std::optional<std::string> file_url(const std::filesystem::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) return std::nullopt;
    std::string url(uri);
    g_free(uri);
    return url;
}

}  // namespace kst::browser
