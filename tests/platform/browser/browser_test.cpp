/*
 * Tests the browser helpers: open_url_with starts a given launcher program with an address and
 * reports any failure to a callback, and file_url turns an absolute path into a file URL. The
 * launcher runs separately, so the tests poll for its results with eventually.
 */
#include "platform/browser/browser.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kst::browser {
namespace {

namespace fs = std::filesystem;

// Waits up to 10 s for `done`; the launcher runs in its own process.
template <typename Done>
bool eventually(Done done) {
    // The limit is 1000 tries 10 ms apart; done is checked before each sleep, so a launcher that
    // has already finished returns at once.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(OpenUrl, TheAddressReachesTheLauncherAsOneUnchangedArgument) {
    const fs::path dir = fs::temp_directory_path() / ("kst_browser_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path launcher = dir / "launcher";
    const fs::path out = dir / "args";
    // The script writes its argument count and each argument, each followed by "|", to a temporary
    // name and then renames it, so the test never reads a half-written file.
    std::ofstream(launcher) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" << out.string() << ".tmp\"\nmv \""
                            << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    fs::permissions(launcher, fs::perms::owner_all);
    // The address holds spaces, quotes, ";", "&" and $(...); a shell parsing it would change the
    // argument count or create the marker file.
    const std::string url = "https://example.org/a b?q='x';touch /tmp/kst_injected&c=$(id)";

    open_url_with(launcher.string(), url, [](const std::string&) {});
    ASSERT_TRUE(eventually([&] { return fs::exists(out); }));
    std::ifstream in(out);
    std::ostringstream args;
    args << in.rdbuf();
    EXPECT_EQ(args.str(), "1|" + url + "|");
    EXPECT_FALSE(fs::exists("/tmp/kst_injected"));
    fs::remove_all(dir);
}

TEST(OpenUrl, EveryFailureReachesTheHandlerOnceWithItsReason) {
    struct Case {
        std::string program;
        std::string reason;
    };
    const Case cases[] = {
        {"/nonexistent/xdg-open", "cannot start /nonexistent/xdg-open: No such file or directory"},
        {"false", "false exited with status 1"},
    };
    for (const Case& c : cases) {
        std::mutex mutex;
        std::vector<std::string> failures;
        open_url_with(c.program, "https://example.org", [&](const std::string& reason) {
            const std::lock_guard lock(mutex);
            failures.push_back(reason);
        });
        const auto reported = [&] {
            const std::lock_guard lock(mutex);
            return failures;
        };
        EXPECT_TRUE(eventually([&] { return !reported().empty(); }));
        // A further 50 ms lets a second report arrive, if there is one, before the exact
        // comparison.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(reported(), std::vector<std::string>{c.reason});
    }
}

TEST(FileUrl, EncodesWhatAnAddressCannotHoldAndRefusesRelativePaths) {
    struct Case {
        fs::path path;
        std::optional<std::string> url;
    };
    // Spaces, # and % are percent-encoded, non-ASCII bytes become upper-case %XX escapes, and a
    // relative path yields no URL.
    const Case cases[] = {
        {"/opt/kestrane/README.md", "file:///opt/kestrane/README.md"},
        {"/home/ana/gels 2024/#1%.md", "file:///home/ana/gels%202024/%231%25.md"},
        {"/tmp/caf\xc3\xa9", "file:///tmp/caf%C3%A9"},
        {"README.md", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(file_url(c.path), c.url) << c.path;
}

}  // namespace
}  // namespace kst::browser
