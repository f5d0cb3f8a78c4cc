/*
 * Checks the streaming JSON Reader: how malformed text fails with a message, a category, a line
 * and a column; how strings resolve escapes; how numbers read as doubles or as ranged unsigned
 * integers; and how nesting depth is limited. A call that fails returns false and leaves its
 * failure in error(), which the tests read afterwards. In the last two tests, read_record and
 * read_list from the record reader header drive the reader.
 */
#include "platform/json/reader.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/json/record_reader.h"

namespace kst::json {
namespace {

TEST(JsonReader, MalformedTextFailsWithItsMessageAndPosition) {
    struct Case {
        std::string_view input;
        std::string_view message;
        std::size_t line;
        std::size_t column;
    };
    // The position is the line and byte column of the byte at which the fault
    // is found; a text that ends early reports its last byte.
    const Case cases[] = {
        {"{\"a\" 1}", "expected `:`", 1, 6},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
        {"[1 2]", "expected `,` or `]`", 1, 4},
        {"[1,]", "trailing comma", 1, 4},
        {"{\"a\":1,}", "trailing comma", 1, 8},
        {"{,}", "key must be a string", 1, 2},
        {"{1:2}", "key must be a string", 1, 2},
        {"[1,", "EOF while parsing a value", 1, 3},
        {"[1", "EOF while parsing a list", 1, 2},
        {"{\"a\":1", "EOF while parsing an object", 1, 6},
        {"{\"a\"", "EOF while parsing an object", 1, 4},
        {"\"abc", "EOF while parsing a string", 1, 4},
        {"\"\\", "EOF while parsing a string", 1, 2},
        {"\"\\u12", "EOF while parsing a string", 1, 5},
        {"\"\\x\"", "invalid escape", 1, 3},
        {"\"\\u12g4\"", "invalid escape", 1, 6},
        {"\"\\udc00\"", "lone leading surrogate in hex escape", 1, 7},
        {"\"\\ud800x\"", "unexpected end of hex escape", 1, 8},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"\"\xff""\"", "invalid unicode code point", 1, 3},
        {"\"\\n\xc3""\"", "invalid unicode code point", 1, 5},
        {"tru", "EOF while parsing a value", 1, 3},
        {"trux", "expected ident", 1, 4},
        {"nulL", "expected ident", 1, 4},
        {"-", "EOF while parsing a value", 1, 1},
        {"-a", "invalid number", 1, 2},
        {"01", "invalid number", 1, 2},
        {"1.", "EOF while parsing a value", 1, 2},
        {"1.e", "invalid number", 1, 3},
        {"1e+", "EOF while parsing a value", 1, 3},
        {"1ex", "invalid number", 1, 3},
        {"+1", "expected value", 1, 1},
        {".5", "expected value", 1, 1},
        {"1 2", "trailing characters", 1, 3},
        {"]", "expected value", 1, 1},
        {"\xef""\xbb""\xbf""{}", "expected value", 1, 1},
        {"[\n\n  }", "expected value", 3, 3},
        {"[\n\"a\nb\"]", "control character (\\u0000-\\u001F) found while parsing a string", 2, 3},
        {"", "EOF while parsing a value", 1, 0},
        {"[[1],\n", "EOF while parsing a value", 1, 6},
    };
    // Worked position: in {"a" 1} the brace is byte 1, the quoted key fills bytes 2 to 4 and a
    // space is byte 5, so the 1 found where a colon belongs is column 6. The empty text has no
    // last byte and reports column 0.
    for (const Case& c : cases) {
        Reader reader(c.input);
        // skip_value consumes one whole value, and finish then allows nothing after it. The &&
        // runs finish only when the value itself was read, so each case fails at exactly one of
        // the two steps.
        ASSERT_FALSE(reader.skip_value() && reader.finish()) << c.input;
        EXPECT_EQ(reader.error().message, c.message) << c.input;
        EXPECT_EQ(reader.error().line, c.line) << c.input;
        EXPECT_EQ(reader.error().column, c.column) << c.input;
    }
}

TEST(JsonReader, TheEndOfTheTextIsItsOwnCategory) {
    for (const std::string_view text : {"", "[1", "{\"a\":1", "\"abc", "{\"a\":"}) {
        Reader reader(text);
        // Each of these texts runs out in the middle of a value and reports Eof. "[1 2]" meets a
        // wrong byte before its end and reports Syntax instead.
        ASSERT_FALSE(reader.skip_value());
        EXPECT_EQ(reader.error().category, JsonErrorCategory::Eof) << text;
    }
    Reader reader("[1 2]");
    ASSERT_FALSE(reader.skip_value());
    EXPECT_EQ(reader.error().category, JsonErrorCategory::Syntax);
}

TEST(JsonReader, StringsResolveTheirEscapes) {
    struct Case {
        std::string_view input;
        std::string_view text;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("a\u0000b")", std::string_view("a\0b", 3)},
        {R"("\u00e9\u00E9\u20ac")", "\xC3\xA9\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"\"\xC3\xA9/\x7F\"", "\xC3\xA9/\x7F"},
        {"\"x\\ty\xF0\x9F\x98\x80\"", "x\ty\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        Reader reader(c.input);
        std::string_view text;
        ASSERT_TRUE(reader.read_string(text, "a string")) << c.input << ": " << reader.error().text();
        EXPECT_EQ(text, c.text) << c.input;
    }
}

TEST(JsonReader, NumbersReadAsRealsToTheNearestValue) {
    struct Case {
        std::string_view input;
        double value;
    };
    const Case cases[] = {
        {"0", 0.0},
        {"-0", -0.0},
        {"2.5E+2", 250.0},
        {"0.1", 0.1},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-400", 0.0},  // too small for a real: zero, not an error
        {"-0.000001e-400", -0.0},
    };
    for (const Case& c : cases) {
        Reader reader(c.input);
        // value starts at 1 so that a read that leaves it untouched cannot pass the zero cases.
        double value = 1;
        ASSERT_TRUE(reader.read_f64(value)) << c.input << ": " << reader.error().text();
        // Comparing bit patterns tells -0.0 from 0.0, which == treats as equal, so this checks
        // that the sign survives an underflow to zero.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value)) << c.input;
    }
    // A 401-digit integer overflows a double just as an exponent does. All four inputs exceed the
    // largest finite double, and each must fail rather than become infinity.
    const std::string long_integer = "1" + std::string(400, '0');
    for (const std::string_view input : {std::string_view("1e309"), std::string_view("-1.8e308"),
                                         std::string_view("10000e305"), std::string_view(long_integer)}) {
        Reader reader(input);
        double value = 0;
        ASSERT_FALSE(reader.read_f64(value)) << input;
        EXPECT_EQ(reader.error().message, "number out of range") << input;
    }
}

TEST(JsonReader, UnsignedIntegersKeepTheirRange) {
    struct Case {
        std::string_view input;
        std::uint64_t max;
        std::string_view error;  // empty when the value reads
    };
    const Case cases[] = {
        {"4294967295", 4294967295u, ""},
        {"-0", 4294967295u, ""},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max(), ""},
        {"4294967296", 4294967295u, "invalid value: integer `4294967296`, expected u32"},
        {"-1", 4294967295u, "invalid value: integer `-1`, expected u32"},
        {"99999999999999999999999", 4294967295u, "invalid value: integer `99999999999999999999999`, expected u32"},
        {"1.0", 4294967295u, "invalid type: floating point `1.0`, expected u32"},
        {"1e2", 4294967295u, "invalid type: floating point `100.0`, expected u32"},
        {"1e999", 4294967295u, "number out of range"},
    };
    // "-0" reads as 0. "1e2" is refused as a real and shown as 100.0. "1e999" fails as out of
    // range before its type is judged.
    for (const Case& c : cases) {
        Reader reader(c.input);
        std::uint64_t value = 0;
        // The call must succeed exactly when no error text is expected. max bounds the value, and
        // "u32" appears in the messages as the expected type.
        EXPECT_EQ(reader.read_unsigned(value, c.max, "u32"), c.error.empty()) << c.input;
        if (!c.error.empty()) {
            EXPECT_EQ(reader.error().message, c.error);
        }
    }
}

TEST(JsonReader, SkippedValuesMayNestBeyondTheLimit) {
    // A record without keys skips every entry; the skipped value's depth is
    // neither limited nor recursive.
    const std::size_t depth = 200000;
    const std::string text = R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    Reader reader(text);
    // With an empty key array, "x" matches no key and its deeply nested value is skipped.
    ASSERT_TRUE(read_record(reader, "struct Empty", std::array<std::string_view, 0>{}, [](std::size_t) { return true; }))
        << reader.error().text();
    EXPECT_TRUE(reader.finish());
}

TEST(JsonReader, ListsReadAsValuesCountTowardsTheLimit) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Reads one list whose every item is again such a list. The recursion goes through a lambda
    // passed to itself, since a lambda cannot name itself.
    const auto read_nested = [](Reader& reader) {
        const auto read_item = [&](const auto& self) -> bool {
            return read_list(reader, [&] { return self(self); });
        };
        return read_item(read_item);
    };
    // kMaxDepth nested lists must read, and one more level must fail. In a text of brackets alone,
    // the reported column kMaxDepth + 1 is the opening bracket that went past the limit.
    const std::string at_limit_text = nested(kMaxDepth);
    const std::string over_limit_text = nested(kMaxDepth + 1);
    Reader at_limit(at_limit_text);
    EXPECT_TRUE(read_nested(at_limit)) << at_limit.error().text();
    Reader over_limit(over_limit_text);
    ASSERT_FALSE(read_nested(over_limit));
    EXPECT_EQ(over_limit.error().message, "recursion limit exceeded");
    EXPECT_EQ(over_limit.error().column, kMaxDepth + 1);
}

}  // namespace
}  // namespace kst::json
