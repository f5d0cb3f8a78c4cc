#include "platform/shared_folder_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kst {
namespace {

namespace fs = std::filesystem;
using test::entry_names;
using test::read_file;

ino_t inode_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_ino;
}

TEST(SharedFolderFile, AWritableFileIsReplacedAtomically) {
    test::TempDir dir;
    const auto file = dir.write("e.kst", "old");
    const auto written = write_file_in_shared_folder(file, "new");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, WriteMethod::Atomic);
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

// The folder would let the file be replaced; the file's own permissions say
// it must stay. Root passes every permission check, so a file that nobody
// may write is refused by its mode, and a file that only its owner may
// write is refused to others (the case needs root to make, and is checked
// with root's overrides dropped).
TEST(SharedFolderFile, AFileThatMayNotBeWrittenStaysAsItWas) {
    struct Case {
        std::string_view what;
        fs::perms mode;
        bool of_another_user;
        bool permissions_enforced;
    };
    const Case cases[] = {
        {"nobody may write it", fs::perms(0444), false, false},
        {"nobody may write it, checked as an ordinary user", fs::perms(0444), false, true},
        {"only its owner, another user, may write it", fs::perms(0644), true, true},
    };
    for (const Case& c : cases) {
        if (c.of_another_user && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can give a file to another user\n", c.what.data());
            continue;
        }
        test::TempDir dir;
        const auto file = dir.write("e.kst", "protected");
        fs::permissions(file, c.mode);
        if (c.of_another_user) {
            ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
        }
        const ino_t inode = inode_of(file);
        std::optional<test::PermissionsEnforced> enforced;
        if (c.permissions_enforced) enforced.emplace();

        const auto written = write_file_in_shared_folder(file, "overwritten");
        enforced.reset();
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error().kind, IoErrorKind::PermissionDenied) << c.what;
        EXPECT_EQ(read_file(file), "protected") << c.what;
        EXPECT_EQ(inode_of(file), inode) << c.what;
        EXPECT_EQ(fs::status(file).permissions(), c.mode) << c.what;
        EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"}) << c.what;
    }
}

// A shared folder that the user may not add files to, holding an
// experiment file the user may write.
class ReadOnlyFolder : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path file = dir.path() / "e.kst";
    void make_read_only() { mode.emplace(dir.path(), fs::perms(0555)); }

    test::PermissionsEnforced enforced;
    std::optional<test::FolderMode> mode;
};

TEST_F(ReadOnlyFolder, AWritableFileIsWrittenInPlace) {
    dir.write("e.kst", "the previous experiment, longer than the next");
    const ino_t inode = inode_of(file);
    make_read_only();
    for (const std::string text : {"shorter", "and then a text longer than any before it"}) {
        const auto written = write_file_in_shared_folder(file, text);
        ASSERT_TRUE(written) << written.error().text();
        EXPECT_EQ(*written, WriteMethod::InPlace);
        EXPECT_EQ(read_file(file), text);
    }
    EXPECT_EQ(inode_of(file), inode);
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

TEST_F(ReadOnlyFolder, NothingElseIsWritten) {
    test::TempDir outside;
    const auto target = outside.write("target.kst", "outside the folder");
    dir.write("protected/e.kst", "protected");
    fs::permissions(dir.path() / "protected" / "e.kst", fs::perms(0444));
    fs::create_directory(dir.path() / "link");
    fs::create_symlink(target, dir.path() / "link" / "e.kst");
    fs::create_directory(dir.path() / "empty");
    struct Case {
        std::string_view what;
        fs::path file;
        std::string_view left;  // the content the path shows afterwards
    };
    const Case cases[] = {
        {"no file yet", dir.path() / "empty" / "e.kst", ""},
        {"a write-protected file", dir.path() / "protected" / "e.kst", "protected"},
        {"a link to a writable file", dir.path() / "link" / "e.kst", "outside the folder"},
    };
    std::deque<test::FolderMode> read_only;
    for (const Case& c : cases) read_only.emplace_back(c.file.parent_path(), fs::perms(0555));
    for (const Case& c : cases) {
        const auto written = write_file_in_shared_folder(c.file, "new");
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error().kind, IoErrorKind::PermissionDenied) << c.what;
        EXPECT_EQ(read_file(c.file), c.left) << c.what;
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link" / "e.kst"));
    EXPECT_TRUE(entry_names(dir.path() / "empty").empty());
}

// A write in place that cannot be finished (a full disk, here the size
// limit of the process) leaves the old content.
TEST_F(ReadOnlyFolder, AnInPlaceWriteThatCannotFinishKeepsTheOldContent) {
    dir.write("e.kst", "the previous experiment");
    make_read_only();
    std::expected<WriteMethod, IoError> written;
    {
        test::FileSizeLimit disk_full(64);
        written = write_file_in_shared_folder(file, std::string(4096, 'x'));
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().os_code, EFBIG);
    EXPECT_EQ(read_file(file), "the previous experiment");
}

}  // namespace
}  // namespace kst
