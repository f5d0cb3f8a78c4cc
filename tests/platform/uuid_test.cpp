/*
 * Tests Uuid. new_v4 must set the version and variant bits and give distinct values. parse must
 * accept the hyphenated, upper-case, bare, braced and urn forms, and each must print in one
 * lower-case hyphenated form. Malformed text must be rejected with a message naming the fault.
 */
#include "platform/uuid.h"

#include <set>

#include <gtest/gtest.h>

namespace kst {
namespace {

TEST(Uuid, NewV4HasVersionAndVariantAndIsUnique) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::new_v4();
        // The high nibble of byte 6 holds version 4, and the top two bits of byte 8 hold the
        // variant, binary 10.
        EXPECT_EQ(id.bytes()[6] >> 4, 4);
        EXPECT_EQ(id.bytes()[8] >> 6, 2);
        seen.insert(id);
    }
    // A set size of 1000 means that no two of the generated values were equal.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Uuid, ParsesEveryAcceptedFormToTheSameValue) {
    const std::string canonical = "123e4567-e89b-42d3-a456-4266141740ab";
    for (const char* text : {"123e4567-e89b-42d3-a456-4266141740ab", "123E4567-E89B-42D3-A456-4266141740AB",
                             "123e4567e89b42d3a4564266141740ab", "{123e4567-e89b-42d3-a456-4266141740ab}",
                             "urn:uuid:123e4567-e89b-42d3-a456-4266141740ab"}) {
        const auto parsed = Uuid::parse(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error();
        EXPECT_EQ(parsed->to_string(), canonical) << text;
    }
}

TEST(Uuid, RejectsMalformedTextWithADescription) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Each fault is matched as a substring of the error. An opening brace without a closing one
    // counts as a length fault, and a hyphen in the bare form counts as a bad character.
    for (const Case& c : {Case{"", "invalid length"}, Case{"123e4567", "invalid length"},
                          Case{"123e4567-e89b-42d3-a456-4266141740ag", "invalid character"},
                          Case{"123e4567-e89b42d3-a456--4266141740ab", "invalid group length"},
                          Case{"123e4567e89b42d3a4564266141740a-", "invalid character"},
                          Case{"{123e4567-e89b-42d3-a456-4266141740ab", "invalid length"},
                          Case{"urn:uuid:123e4567-e89b-42d3-a456-4266141740aX", "invalid character"}}) {
        const auto parsed = Uuid::parse(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_NE(parsed.error().find(c.fault), std::string::npos) << c.text << ": " << parsed.error();
    }
}

}  // namespace
}  // namespace kst
