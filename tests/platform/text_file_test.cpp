#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kst {
namespace {

constexpr std::size_t kNoLimit = std::size_t{1} << 30;

TEST(TextFile, ReadsUtf8AndReportsWhatCannotBeRead) {
    test::TempDir dir;
    EXPECT_EQ(*read_text_file(dir.write("a.txt", "gel é"), kNoLimit), "gel é");
    EXPECT_EQ(*read_text_file(dir.write("empty.txt"), kNoLimit), "");

    const auto not_utf8 = read_text_file(dir.write("b.txt", "\xff\xfe"), kNoLimit);
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().kind, IoErrorKind::InvalidData);

    const auto missing = read_text_file(dir.path() / "none.txt", kNoLimit);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
    EXPECT_EQ(missing.error().os_code, ENOENT);

    const auto folder = read_text_file(dir.path(), kNoLimit);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().os_code, EISDIR);
}

// A FIFO would block the open (and the program with it) until a writer came;
// a device such as /dev/zero would be read until memory runs out; a huge
// file would be read whole. None of them is read.
TEST(TextFile, OnlyRegularFilesWithinTheLimitAreRead) {
    test::TempDir dir;
    const auto fifo = dir.path() / "pipe.kst";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto device = dir.path() / "zero.kst";
    std::filesystem::create_symlink("/dev/zero", device);
    const auto big = dir.write("big.kst", "0123456789");
    const auto at_limit = dir.write("ten.kst", "0123456789");

    struct Case {
        std::filesystem::path path;
        std::size_t limit;
        IoErrorKind kind;
    };
    const Case cases[] = {
        {fifo, kNoLimit, IoErrorKind::InvalidInput},
        {device, kNoLimit, IoErrorKind::InvalidInput},
        {big, 9, IoErrorKind::InvalidData},
    };
    for (const Case& c : cases) {
        const auto read = read_text_file(c.path, c.limit);
        ASSERT_FALSE(read) << c.path;
        EXPECT_EQ(read.error().kind, c.kind) << c.path;
    }
    EXPECT_EQ(*read_text_file(at_limit, 10), "0123456789");
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays as it was";
}

}  // namespace
}  // namespace kst
