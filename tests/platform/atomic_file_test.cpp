#include "platform/atomic_file.h"

#include <sys/stat.h>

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

TEST(AtomicFile, ASymbolicLinkStaysALinkToTheReplacedFile) {
    test::TempDir dir;
    const auto real = dir.write("data/real.kst", "old");
    std::filesystem::create_symlink(real, dir.path() / "link.kst");
    ASSERT_TRUE(write_file_atomically(dir.path() / "link.kst", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.kst"));
    EXPECT_EQ(read_file(real), "new");
    EXPECT_EQ(entry_names(dir.path() / "data"), std::vector<std::string>{"real.kst"});
}

}  // namespace
}  // namespace kst
