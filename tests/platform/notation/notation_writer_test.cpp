/*
 * Checks that Writer emits compact notation text for records, maps, options, reals and strings,
 * and that Reader parses each output back to the value written. A Writer is driven by chained
 * calls: field names a member, and each begin_ call is closed by its matching end_ call. status()
 * reports whether every write succeeded, and output() returns the accumulated text. Reals are
 * checked bit for bit against a shared reference table, and texts are checked against their
 * expected escaped forms.
 */
#include "platform/notation/writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/notation/reader.h"
#include "support/test_data.h"

namespace kst::notation {
namespace {

// The expected string shows the layout: records use parentheses, maps use braces, both take
// name:value pairs separated by commas with no spaces, and empty containers still keep their
// brackets.
TEST(NotationWriter, WritesNestedRecordsMapsAndOptionsCompactly) {
    Writer w;
    w.begin_record();
    w.field("a").integer(-3);
    w.field("b").begin_map().field("Key").boolean(true).field("Other").boolean(false).end_map();
    // An empty optional is written as None, and the callback writes the contained value inside
    // Some(...), as field d shows with Some(7).
    w.field("c").optional(std::optional<int>(), [&](int v) { w.integer(v); });
    w.field("d").optional(std::optional<int>(7), [&](int v) { w.integer(v); });
    // begin_some/end_some wrap a value by hand, and an identifier is written bare, unlike a
    // string, giving Some((x:Features)).
    w.field("e").begin_some().begin_record().field("x").identifier("Features").end_record().end_some();
    w.field("f").begin_map().end_map();
    w.field("g").begin_record().end_record();
    w.end_record();
    ASSERT_TRUE(w.status());
    EXPECT_EQ(w.output(), "(a:-3,b:{Key:true,Other:false},c:None,d:Some(7),e:Some((x:Features)),f:{},g:())");
}

TEST(NotationWriter, RealsFollowTheReferenceTableAndReadBack) {
    for (const auto& row : test::read_tsv(test::data_dir() / "real_number_forms.tsv")) {
        // Column 0 holds the 64-bit pattern in hex, so stoull with base 16 followed by bit_cast
        // rebuilds the exact double, including -0.0 and signed NaNs.
        const double value = std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(row[0], nullptr, 16)));
        Writer w;
        w.real(value);
        EXPECT_EQ(w.output(), row[3]) << row[0];
        Reader r(w.output());
        const Result<double> back = r.real();
        ASSERT_TRUE(back) << row[0];
        // Bits are compared rather than doubles because 0.0 == -0.0 and NaN != NaN would hide a
        // lost sign or a changed value.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(value)) << row[0];
    }
}

TEST(NotationWriter, ExtremeRealsReadBackExactly) {
    // These are the smallest subnormal, the smallest normal and the largest finite magnitude of
    // each sign, where too few printed digits would read back as a neighbouring value.
    for (const double value : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        Writer w;
        w.real(value);
        Reader r(w.output());
        EXPECT_EQ(*r.real(), value) << w.output();
    }
}

TEST(NotationWriter, ThirtyTwoBitRealsUseTheirOwnShortestDigits) {
    // 150.1f held as a double is not 150.1, so the float overload must pick the shortest digits
    // for float, not for double, to print "150.1".
    const std::pair<float, std::string_view> cases[] = {{150.0f, "150.0"}, {212.5f, "212.5"}, {150.1f, "150.1"}, {-0.0f, "-0.0"}};
    for (const auto& [value, text] : cases) {
        Writer w;
        w.real(value);
        EXPECT_EQ(w.output(), text);
        Reader r(w.output());
        // real32 reads back as float, and bits are compared so that -0.0f keeps its sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*r.real32()), std::bit_cast<std::uint32_t>(value)) << text;
    }
}

TEST(NotationWriter, NonFiniteRealsKeepTheirSign) {
    const std::pair<double, std::string_view> cases[] = {
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "-NaN"},
    };
    for (const auto& [value, text] : cases) {
        Writer w;
        w.real(value);
        EXPECT_EQ(w.output(), text);
        Reader r(text);
        const double back = *r.real();
        // NaN never equals itself, so NaN-ness and sign are checked separately rather than the
        // values themselves.
        EXPECT_EQ(std::isnan(back), std::isnan(value)) << text;
        EXPECT_EQ(std::signbit(back), std::signbit(value)) << text;
    }
}

TEST(NotationWriter, TextsAreEscapedAndReadBackUnchanged) {
    struct Case {
        std::string text;
        std::string_view written;
    };
    const Case cases[] = {
        {"plain é / ü 漢字", "\"plain é / ü 漢字\""},
        {"q\"b\\s'", R"("q\"b\\s\'")"},
        {std::string("t\tn\nr\rz\0e", 9), R"("t\tn\nr\rz\0e")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"e\xcc\x81", R"("e\u{301}")"},                  // combining acute accent
        {"a\xc2\xa0" "b", R"("a\u{a0}b")"},             // no-break space
        {"\xe2\x80\x8d\xe2\x80\x8c", R"("\u{200d}\u{200c}")"},  // zero-width joiners
        {"\xe2\x80\xa8", R"("\u{2028}")"},              // line separator
        {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbb", "\"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbb\""},  // emoji with skin tone stays
        {"\xe0\xa4\x95\xe0\xa5\x8d", R"("क\u{94d}")"},  // Devanagari virama is a mark
    };
    for (const Case& c : cases) {
        Writer w;
        w.string(c.text);
        ASSERT_TRUE(w.status());
        EXPECT_EQ(w.output(), c.written);
        Reader r(w.output());
        EXPECT_EQ(*r.string(), c.text) << c.written;
    }
}

// Both the path and the string hold invalid UTF-8, so two writes fail.
TEST(NotationWriter, InvalidUtf8FailsAndKeepsTheFirstError) {
    Writer w;
    w.path(std::filesystem::path("/work/\xff"));
    w.string("bad \xc3");
    ASSERT_FALSE(w.status());
    // The message is the one from the path, so a later failure does not overwrite the first error
    // held in status().
    EXPECT_EQ(w.status().error().text(), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace kst::notation
