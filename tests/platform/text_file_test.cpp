#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kst {
namespace {

TEST(TextFile, ReadsUtf8AndReportsWhatCannotBeRead) {
    test::TempDir dir;
    EXPECT_EQ(*read_text_file(dir.write("a.txt", "gel é")), "gel é");
    EXPECT_EQ(*read_text_file(dir.write("empty.txt")), "");

    const auto not_utf8 = read_text_file(dir.write("b.txt", "\xff\xfe"));
    ASSERT_FALSE(not_utf8);
    EXPECT_EQ(not_utf8.error().kind, IoErrorKind::InvalidData);

    const auto missing = read_text_file(dir.path() / "none.txt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
    EXPECT_EQ(missing.error().os_code, ENOENT);

    const auto folder = read_text_file(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().os_code, EISDIR);
}

}  // namespace
}  // namespace kst
