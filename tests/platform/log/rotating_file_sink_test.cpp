/*
 * Checks RotatingFileSink, an spdlog sink that writes records to base_rCURRENT.log in a folder.
 * Once that file passes rotate_size, the sink renames it to the next five-digit rotated name and
 * keeps only the newest `keep` rotated files. Opening also rotates away a current file left by an
 * earlier run, and numbering continues after the highest rotated name. Other tests plant links,
 * folders and other users' files under the sink's names and check that the sink refuses them
 * rather than writing through them; the last two check start_file_log, which installs the sink for
 * the program's logging. Each test works in its own temporary folder.
 */
#include "platform/log/rotating_file_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "support/temp_dir.h"

namespace kst::log {
namespace {

namespace fs = std::filesystem;

class RotatingLog : public ::testing::Test {
protected:
    // Every sink writes into the fixture's temporary folder under the base name kestrane; tests
    // pass a small rotate_size to force rotation.
    [[nodiscard]] RotatingFileOptions options(std::uint64_t rotate_size = 62914560) const {
        return RotatingFileOptions{.dir = dir.path(), .base_name = "kestrane", .rotate_size = rotate_size};
    }

    // A logger of `target` that writes only into `sink`, at every level.
    static std::shared_ptr<spdlog::logger> logger_to(const std::shared_ptr<RotatingFileSink>& sink,
                                                     std::string target = "app") {
        // The logger's name is the target that appears in brackets on each line.
        auto logger = std::make_shared<spdlog::logger>(std::move(target), sink);
        logger->set_level(spdlog::level::trace);
        return logger;
    }

    test::TempDir dir;
};

TEST_F(RotatingLog, WritesOneLinePerRecordWithLevelAndTarget) {
    auto sink = RotatingFileSink::open(options());
    ASSERT_TRUE(sink) << sink.error().text();
    logger_to(*sink)->info("Starting {}", "Kestrane");
    logger_to(*sink, "kst_common::models::alert")->warn("Failed to load.\nRestart the app.");
    logger_to(*sink, "kst_common::models::data")->error("gone");
    // An empty target is written as <unnamed>, as the last expected line shows.
    logger_to(*sink, "")->debug("no target");
    EXPECT_EQ(test::read_file(dir.path() / "kestrane_rCURRENT.log"),
              "INFO [app] Starting Kestrane\n"
              "WARN [kst_common::models::alert] Failed to load.\nRestart the app.\n"
              "ERROR [kst_common::models::data] gone\n"
              "DEBUG [<unnamed>] no target\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "kestrane_rCURRENT.log").c_str(), &st), 0);
    // The log file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RotatingLog, RotatesPastTheSizeAndKeepsTheThreeNewestRotatedFiles) {
    // Each line is 21 bytes; a file grows past 30 bytes with its second line.
    auto sink = RotatingFileSink::open(options(30));
    ASSERT_TRUE(sink) << sink.error().text();
    const auto logger = logger_to(*sink);
    const auto rotations = [&](int count) {
        // Each call writes 2 * count lines, and every second line pushes the file past 30 bytes,
        // so each pair ends in one rotation. Three rotations leave r00000 to r00002.
        for (int i = 0; i < 2 * count; ++i) logger->info("line {:04}", i);
    };
    rotations(3);
    EXPECT_EQ(test::entry_names(dir.path()),
              (std::vector<std::string>{"kestrane_r00000.log", "kestrane_r00001.log", "kestrane_r00002.log",
                                        "kestrane_rCURRENT.log"}));
    EXPECT_EQ(test::read_file(dir.path() / "kestrane_r00000.log"), "INFO [app] line 0000\nINFO [app] line 0001\n");
    // The line that crossed the size went into the rotated file, so the current file is empty
    // right after a rotation.
    EXPECT_EQ(test::read_file(dir.path() / "kestrane_rCURRENT.log"), "");

    // A fourth rotation creates r00003 and, with three kept, deletes the oldest, r00000.
    rotations(1);
    EXPECT_EQ(test::entry_names(dir.path()),
              (std::vector<std::string>{"kestrane_r00001.log", "kestrane_r00002.log", "kestrane_r00003.log",
                                        "kestrane_rCURRENT.log"}));
}

TEST_F(RotatingLog, ALogLeftByAnEarlierRunIsRotatedAwayAndNumbersGoOn) {
    dir.write("kestrane_rCURRENT.log", "INFO [app] earlier run\n");
    dir.write("kestrane_r00007.log", "older\n");
    // Only the base name followed by _r and five digits counts as a rotated name. The four-digit
    // name and the other base name are neither renamed nor deleted. r00007 is the highest, so the
    // earlier current file becomes r00008.
    dir.write("kestrane_r0001.log", "not a rotated name\n");
    dir.write("other_r00009.log", "another program's\n");
    auto sink = RotatingFileSink::open(options());
    ASSERT_TRUE(sink) << sink.error().text();
    logger_to(*sink)->info("new run");
    EXPECT_EQ(test::read_file(dir.path() / "kestrane_r00008.log"), "INFO [app] earlier run\n");
    EXPECT_EQ(test::read_file(dir.path() / "kestrane_rCURRENT.log"), "INFO [app] new run\n");
    EXPECT_EQ(test::entry_names(dir.path()),
              (std::vector<std::string>{"kestrane_r00007.log", "kestrane_r00008.log", "kestrane_r0001.log",
                                        "kestrane_rCURRENT.log", "other_r00009.log"}));
}

// The log lies in a folder every user can write to. A name planted there by
// someone else must never make the program write through it or into it.
TEST_F(RotatingLog, NeverWritesThroughALinkOrIntoSomethingElse) {
    const fs::path victim = dir.write("victim.txt", "precious\n");
    const fs::path current = dir.path() / "kestrane_rCURRENT.log";
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"link to a file", [&] { fs::create_symlink(victim, current); }},
        {"dangling link", [&] { fs::create_symlink(dir.path() / "made-by-the-link", current); }},
        {"folder", [&] { fs::create_directory(current); }},
    };
    for (const Case& c : cases) {
        // Each case plants one entry at the current file's name. open must fail without writing to
        // the victim, creating the dangling link's target, or moving the planted entry to a
        // rotated name.
        c.plant();
        EXPECT_FALSE(RotatingFileSink::open(options())) << c.what;
        EXPECT_EQ(test::read_file(victim), "precious\n") << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "made-by-the-link")) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "kestrane_r00000.log")) << c.what << ": the planted name was moved";
        // remove_all clears the planted entry, a folder included, before the next case.
        fs::remove_all(current);
    }
}

TEST_F(RotatingLog, NeverWritesIntoAnotherUsersFile) {
    // Changing a file's owner needs root, so the test is skipped for other users.
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file takes root";
    const fs::path current = dir.write("kestrane_rCURRENT.log", "theirs\n");
    const fs::path rotated = dir.write("kestrane_r00004.log", "theirs too\n");
    ASSERT_EQ(::chown(current.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(rotated.c_str(), 65534, 65534), 0);
    // Both files now belong to another user, so open must refuse the current file and leave its
    // content alone.
    EXPECT_FALSE(RotatingFileSink::open(options()));
    EXPECT_EQ(test::read_file(current), "theirs\n");

    // Their rotated files are neither counted, nor renamed, nor deleted.
    fs::remove(current);
    // With rotate_size 1 and keep 0, the one line rotates the current file at once and no rotated
    // file of this user is kept. The other user's r00004 must stay as it is.
    auto sink = RotatingFileSink::open(RotatingFileOptions{.dir = dir.path(), .base_name = "kestrane", .rotate_size = 1, .keep = 0});
    ASSERT_TRUE(sink) << sink.error().text();
    logger_to(*sink)->info("mine");
    EXPECT_EQ(test::read_file(rotated), "theirs too\n");
    EXPECT_FALSE(fs::exists(dir.path() / "kestrane_r00000.log")) << "a file of this user is deleted beyond the kept ones";
}

TEST_F(RotatingLog, AFileRotatedIntoALinkNameSkipsTheName) {
    const fs::path victim = dir.write("victim.txt", "precious\n");
    auto sink = RotatingFileSink::open(options(10));
    ASSERT_TRUE(sink) << sink.error().text();
    // The link is planted after open, at the name the first rotation would take. The first line
    // exceeds 10 bytes, so the sink must leave the link and rotate to r00001 instead.
    fs::create_symlink(victim, dir.path() / "kestrane_r00000.log");
    logger_to(*sink)->info("first line");
    EXPECT_EQ(test::read_file(victim), "precious\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "kestrane_r00000.log"));
    EXPECT_EQ(test::read_file(dir.path() / "kestrane_r00001.log"), "INFO [app] first line\n");
}

TEST_F(RotatingLog, StartingInstallsTheFileOnEveryLoggerAtInfoAndAbove) {
    // start_file_log sends the program's logging to the file from info upward, so the debug line
    // is dropped.
    ASSERT_TRUE(start_file_log(options()));
    log::info("app", "Starting {}", "Kestrane");
    log::debug("app", "not kept");
    log::warn("kst_common::models::app", "kept");
    EXPECT_EQ(test::read_file(dir.path() / "kestrane_rCURRENT.log"),
              "INFO [app] Starting Kestrane\nWARN [kst_common::models::app] kept\n");
}

TEST_F(RotatingLog, StartingFailsWithoutItsFolder) {
    RotatingFileOptions missing = options();
    missing.dir /= "missing";
    // A missing folder makes the start fail, and the folder is not created.
    EXPECT_FALSE(start_file_log(missing));
    EXPECT_FALSE(fs::exists(missing.dir));
}

}  // namespace
}  // namespace kst::log
