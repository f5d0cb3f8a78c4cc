/*
 * Checks the notation Reader on records written as parenthesised name:value fields, optionally
 * preceded by the type name. read_sample drives it the way the program's records are read:
 * read_record calls the field handler for each name, and the handler either reads the value into
 * the matching member or returns false so the value is skipped. finish then rejects anything after
 * the record. Repeats decides whether a field named twice is an error or the later value wins.
 */
#include "platform/notation/reader.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace kst::notation {
namespace {

// A small record read the way the program's records are.
struct Sample {
    std::int32_t year = 0;
    std::uint64_t count = 0;
    double hours = 0.0;
    // name starts non-empty so that a test can tell a field never read from one read as empty
    // text.
    std::string name = "default";
    std::optional<std::string> note;
};

// Returns the filled record, or the first failure from either reading the record or finish.
Result<Sample> read_sample(std::string_view text, Repeats repeats = Repeats::Reject) {
    Reader r(text);
    Sample s;
    const Status read = r.read_record(
        "Sample",
        [&](std::string_view field) -> Result<bool> {
            if (field == "year") return r.read_into(s.year);
            if (field == "count") return r.read_into(s.count);
            if (field == "hours") return r.read_into(s.hours);
            if (field == "name") return r.read_into(s.name);
            if (field == "note") return r.read_into(s.note);
            return false;
        },
        repeats);
    // Text after a well-formed record fails only here at finish, as the "(year:1) x" case shows.
    if (!read) return std::unexpected(read.error());
    if (const Status end = r.finish(); !end) return std::unexpected(end.error());
    return s;
}

TEST(NotationReader, AcceptsTheLenientForms) {
    // The forms differ in spacing, the optional type name, trailing commas, field order, a leading
    // plus sign, an exponent on the real, and unknown fields whose values of any shape are
    // skipped.
    const std::string_view texts[] = {
        "(year:2025,count:3,hours:1.5,name:\"x\",note:Some(\"n\"))",
        " Sample ( year : 2025 , count : 3 , hours : 1.5 , name : \"x\" , note : Some ( \"n\" , ) , ) \n",
        "(note:Some(\"n\"),name:\"x\",hours:15e-1,count:+3,year:2025)",
        "(hours:1.5,unknown:(a:[1,2,{k:v}],b:Other(\"s\"),c:Some(None),d:-inf),year:2025,count:3,name:\"x\",note:Some(\"n\"))",
    };
    for (std::string_view text : texts) {
        const Result<Sample> s = read_sample(text);
        ASSERT_TRUE(s) << text << ": " << s.error().located_text();
        EXPECT_EQ(s->year, 2025);
        EXPECT_EQ(s->count, 3u);
        EXPECT_EQ(s->hours, 1.5);
        EXPECT_EQ(s->name, "x");
        EXPECT_EQ(s->note, "n");
    }
}

TEST(NotationReader, MissingFieldsKeepTheirDefaults) {
    // A count at the 64-bit maximum reads exactly, and the fields not named keep the values set in
    // Sample.
    const Result<Sample> s = read_sample("(count:18446744073709551615)");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, UINT64_MAX);
    EXPECT_EQ(s->name, "default");
    EXPECT_EQ(s->note, std::nullopt);
}

TEST(NotationReader, RejectsMalformedAndOutOfRangeText) {
    const std::string_view texts[] = {
        "Other(year:1)",         // another type name
        "year:1)",               // no opening parenthesis
        "(year:1",               // no closing parenthesis
        "(year 1)",              // no colon
        "(year:1 count:2)",      // no comma
        "(year:1,year:2)",       // repeated field
        "(year:2147483648)",     // beyond 32 bits
        "(year:1.0)",            // a real for an integer
        "(count:-1)",            // negative count
        "(count:18446744073709551616)",
        "(count:\"3\")",         // a text for a number
        "(hours:1e999)",         // too large for a real
        "(hours:1.2.3)",
        "(name:x)",              // not a text
        "(name:\"open)",         // unterminated text
        "(name:\"bad \\q\")",    // unknown escape
        "(name:\"\\u{d800}\")",  // a surrogate
        "(note:Maybe(\"n\"))",
        "(note:Some(\"n\")",     // Some not closed before the record
        "(other:[1,2)",          // malformed skipped value
        "(year:1) x",            // trailing characters
        "",
    };
    // Each text must fail, whether in the record itself or at finish, as with the trailing
    // characters and the empty text.
    for (std::string_view text : texts) EXPECT_FALSE(read_sample(text)) << text;
}

TEST(NotationReader, RepeatedFieldsCanBeAllowedWithTheLaterWinning) {
    // With LaterWins, year ends at 2 from its second occurrence.
    const Result<Sample> s = read_sample("(year:1,year:2,other:1,other:2)", Repeats::LaterWins);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->year, 2);
    // Unknown fields never count as repeated.
    EXPECT_TRUE(read_sample("(other:1,other:2)"));
}

TEST(NotationReader, ErrorsNameTheFaultAndItsPosition) {
    const Result<Sample> s = read_sample("(year:1,\n year:2)");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), "duplicate field `year`");
    EXPECT_EQ(s.error().line, 2u);
    // The position is counted on the second line: a space at column 1, year at 2 to 5, the colon
    // at 6, and the repeated value 2 at column 7.
    EXPECT_EQ(s.error().located_text(), "duplicate field `year` at line 2 column 7");
}

TEST(NotationReader, DeepNestingInASkippedValueFailsWithoutCrashing) {
    // Skipping here has a depth limit, unlike the JSON reader's skip, and exceeding it is reported
    // as an error.
    const std::string deep = "(x:" + std::string(100000, '[') + std::string(100000, ']') + ")";
    const Result<Sample> s = read_sample(deep);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), "recursion limit exceeded");
}

TEST(NotationReader, EndOfTextAfterTheFieldsIsReportedByEndRecord) {
    // Drives the reader step by step. next_field gives a result holding an optional name, which is
    // empty when no further field comes, and end_record then reports the missing closing
    // parenthesis.
    Reader r("(year:1");
    ASSERT_TRUE(r.begin_record("Sample"));
    ASSERT_EQ(**r.next_field(), "year");
    ASSERT_TRUE(r.integer<int>());
    const auto next = r.next_field();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->has_value());
    EXPECT_FALSE(r.end_record());
}

}  // namespace
}  // namespace kst::notation
