#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kst {
namespace {

using test::entry_names;
using test::read_file;

TEST(AtomicFile, CreatesAndReplacesTheFileLeavingNothingElse) {
    test::TempDir dir;
    const auto file = dir.path() / "e.kst";
    ASSERT_TRUE(write_file_atomically(file, "first"));
    ASSERT_TRUE(write_file_atomically(file, "second"));
    EXPECT_EQ(read_file(file), "second");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

TEST(AtomicFile, AnExistingFileKeepsItsPermissions) {
    test::TempDir dir;
    const auto file = dir.write("e.kst", "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(write_file_atomically(file, "new"));
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    test::TempDir dir;
    const auto file = dir.write("e.kst", "the previous experiment");
    std::expected<void, IoError> written;
    {
        test::FileSizeLimit disk_full(16);
        written = write_file_atomically(file, std::string(4096, 'x'));
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(read_file(file), "the previous experiment");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

TEST(AtomicFile, AFailedRenameRemovesTheTemporaryFile) {
    test::TempDir dir;
    dir.write("e.kst/inside", "a folder stands where the file should be");
    const auto written = write_file_atomically(dir.path() / "e.kst", "text");
    ASSERT_FALSE(written);
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

TEST(AtomicFile, AMissingFolderIsNotFound) {
    test::TempDir dir;
    const auto written = write_file_atomically(dir.path() / "gone" / "e.kst", "text");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, IoErrorKind::NotFound);
}

// In a shared workspace a planted "x.kst -> /home/victim/file" must not
// make a save overwrite the victim's file: the link itself is replaced.
TEST(AtomicFile, ALinkAtThePathIsReplacedNotFollowed) {
    test::TempDir dir;
    test::TempDir outside;
    const auto victim = outside.write("config.json", "the victim's file");
    std::filesystem::create_symlink(victim, dir.path() / "evil.kst");
    ASSERT_TRUE(write_file_atomically(dir.path() / "evil.kst", "experiment"));
    EXPECT_EQ(std::filesystem::symlink_status(dir.path() / "evil.kst").type(), std::filesystem::file_type::regular);
    EXPECT_EQ(read_file(dir.path() / "evil.kst"), "experiment");
    EXPECT_EQ(read_file(victim), "the victim's file");
    EXPECT_EQ(entry_names(outside.path()), std::vector<std::string>{"config.json"});
}

// An export goes where the user pointed the dialog: a link chosen there stays
// a link and the file it names is replaced.
TEST(AtomicFile, FollowingALinkReplacesTheFileItNames) {
    test::TempDir dir;
    const auto real = dir.write("data/real.csv", "old");
    std::filesystem::create_symlink(real, dir.path() / "link.csv");
    ASSERT_TRUE(write_file_atomically(dir.path() / "link.csv", "new", LinkAtPath::Follow));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.csv"));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(entry_names(dir.path() / "data"), std::vector<std::string>{"real.csv"});
}

// A write killed before its rename leaves its temporary file; the next
// successful write of the same file removes exactly those, and nothing that
// merely looks alike or that a live writer still holds.
TEST(AtomicFile, ALaterWriteRemovesTheLeftoversOfInterruptedWritesOfTheFile) {
    test::TempDir dir;
    for (const char* leftover : {".e.kst.0123abcd.tmp", ".e.kst.deadbeef.tmp"}) dir.write(leftover, "partial");
    const std::vector<std::string> kept = {
        ".e.kst.0123abc.tmp",   // seven digits
        ".e.kst.0123ABCD.tmp",  // not our lower-case digits
        ".e.kst.0123abcg.tmp",  // not hexadecimal
        ".f.kst.0123abcd.tmp",  // another file's
        "e.kst.0123abcd.tmp",   // not hidden
        ".e.kst.0123abcd.tmp~",
        ".e.kst.44445555.tmp",  // a folder
        ".e.kst.66667777.tmp",  // a link
        ".e.kst.88889999.tmp",  // held by a writer that is still running
    };
    for (const std::string& name : kept) {
        if (name == ".e.kst.44445555.tmp") std::filesystem::create_directory(dir.path() / name);
        else if (name == ".e.kst.66667777.tmp") std::filesystem::create_symlink(dir.path() / "other", dir.path() / name);
        else dir.write(name, "not ours to remove");
    }
    dir.write("other", "a link's target");
    const int held = ::open((dir.path() / ".e.kst.88889999.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(write_file_atomically(dir.path() / "e.kst", "saved"));
    ::close(held);
    std::vector<std::string> expected = kept;
    expected.push_back("e.kst");
    expected.push_back("other");
    std::ranges::sort(expected);
    EXPECT_EQ(entry_names(dir.path()), expected);
    EXPECT_EQ(read_file(dir.path() / "e.kst"), "saved");
}

}  // namespace
}  // namespace kst
