/*
 * Checks the JSON Writer, which builds compact text from a sequence of begin, end, key and value
 * calls and inserts commas and colons itself. Instead of stopping at a failure, it keeps that
 * failure in error(). take() returns the text built so far.
 */
#include "platform/json/writer.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace kst::json {
namespace {

TEST(JsonWriter, SeparatesValuesAndEntriesWithoutWhitespace) {
    Writer w;
    w.begin_object();
    w.key("a");
    w.begin_array();
    w.unsigned_integer(1);
    w.begin_array();
    w.end_array();
    w.begin_object();
    w.end_object();
    w.unsigned_integer(std::numeric_limits<std::uint64_t>::max());
    w.end_array();
    w.key("b");
    w.null();
    w.key("c");
    w.begin_array();
    w.boolean(true);
    w.boolean(false);
    w.real(0.5);
    // Infinity and NaN have no JSON form and are written as null, as the expected text shows.
    w.real(std::numeric_limits<double>::infinity());
    w.real(std::nan(""));
    w.end_array();
    w.end_object();
    EXPECT_EQ(w.take(), R"({"a":[1,[],{},18446744073709551615],"b":null,"c":[true,false,0.5,null,null]})");
}

TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"\"\\", R"("\"\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\0\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"/\x7f\xC3\xA9\xF0\x9F\x98\x80", "\"/\x7f\xC3\xA9\xF0\x9F\x98\x80\""},
        {"a\"b\\c\nd\te\x01", R"("a\"b\\c\nd\te\u0001")"},
    };
    for (const Case& c : cases) {
        Writer w;
        w.string(c.text);
        EXPECT_EQ(w.take(), c.json);
    }
}

TEST(JsonWriter, NestingBeyondWhatTheReaderReadsFails) {
    const auto nested = [](std::size_t depth) {
        Writer w;
        for (std::size_t i = 0; i < depth; ++i) w.begin_array();
        for (std::size_t i = 0; i < depth; ++i) w.end_array();
        return w;
    };
    // The writer allows exactly kMaxDepth levels, the depth the reader reads, and fails one level
    // deeper; the message states that limit as 127.
    EXPECT_FALSE(nested(kMaxDepth).error().has_value());
    const Writer too_deep = nested(kMaxDepth + 1);
    ASSERT_TRUE(too_deep.error().has_value());
    EXPECT_EQ(too_deep.error()->text(), "nesting deeper than 127 levels would make the text unreadable");
}

TEST(JsonWriter, KeepsTheFirstFailure) {
    Writer w;
    // Once a failure is stored, later calls to fail leave it in place.
    w.fail("first");
    w.fail("second");
    ASSERT_TRUE(w.error().has_value());
    EXPECT_EQ(w.error()->text(), "first");
}

}  // namespace
}  // namespace kst::json
