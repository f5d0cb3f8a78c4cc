/*
 * Checks log capture, which records the level, target and formatted text of messages sent through
 * the log functions. It also checks the text helpers for bytes that may be ill-formed:
 * debug_quoted quotes and escapes them, is_valid_utf8 checks strict UTF-8, and display_text turns
 * each ill-formed part into one replacement character.
 */
#include "platform/log/capture.h"
#include "platform/text_escape.h"

#include <gtest/gtest.h>

namespace kst {
namespace {

TEST(Log, CaptureSeesLevelTargetAndTextOfEveryLogger) {
    // The capture is created before the calls so that it sees them, and the records hold the text
    // with the arguments already substituted.
    log::Capture capture;
    log::error("kst_common::models::data", "Failed {} of {}", 1, 2);
    log::debug("app", "frame");
    log::write(log::Level::warn, "kst_common::models::alert", "careful");
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (log::Record{log::Level::error, "kst_common::models::data", "Failed 1 of 2"}));
    EXPECT_EQ(records[1], (log::Record{log::Level::debug, "app", "frame"}));
    EXPECT_TRUE(capture.contains(log::Level::warn, "kst_common::models::alert", "careful"));
}

TEST(Log, DebugQuotedEscapesLikeTheLogShowsPaths) {
    EXPECT_EQ(debug_quoted("gel 1/a.tif"), "\"gel 1/a.tif\"");
    EXPECT_EQ(debug_quoted("a\"b\\c\td\n\x01"), "\"a\\\"b\\\\c\\td\\n\\u{1}\"");
    EXPECT_EQ(debug_quoted("\xc3\xa9"), "\"\xc3\xa9\"");
    EXPECT_EQ(debug_quoted("\xff"), "\"\\xFF\"");
    EXPECT_TRUE(is_valid_utf8("gel \xc3\xa9"));
    EXPECT_FALSE(is_valid_utf8("\xc3"));
    EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80")) << "surrogates are not UTF-8";
}

TEST(DisplayText, EachIllFormedPartBecomesOneReplacementCharacter) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"gels/a\xc3\xa9.tif", "gels/a\xc3\xa9.tif"},
        {"a\xff" "b", "a\uFFFDb"},
        {"cut\xe2\x82", "cut\uFFFD"},               // a three-byte sequence cut short: one mark
        {"\xf0\x9f\x98.png", "\uFFFD.png"},         // a four-byte sequence cut short
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},    // a surrogate: each byte is a part of its own
        {"\xc3(", "\uFFFD("},                       // the byte that breaks the sequence is kept
        {"", ""},
    };
    // Each failure message shows the input through debug_quoted, since the raw ill-formed bytes
    // would not print readably.
    for (const Case& c : cases) EXPECT_EQ(display_text(c.bytes), c.shown) << debug_quoted(c.bytes);
}

}  // namespace
}  // namespace kst
