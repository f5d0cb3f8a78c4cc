/*
 * Checks the real formatters against the shared reference table, where each row holds the bit
 * pattern and then the JSON, CSV, notation and log forms. format_real_fixed is checked separately
 * with chosen decimal counts and non-finite inputs.
 */
#include "platform/number_text.h"

#include <bit>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "support/test_data.h"

namespace kst {
namespace {

TEST(NumberText, EveryFormMatchesTheReferenceTable) {
    const auto rows = test::read_tsv(test::data_dir() / "real_number_forms.tsv");
    // A truncated or missing table would let the loop pass with nothing checked, so a minimum row
    // count is required first.
    ASSERT_GT(rows.size(), 30u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 5u);
        const double value = std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(row[0], nullptr, 16)));
        EXPECT_EQ(format_real_json(value), row[1]) << row[0];
        EXPECT_EQ(format_real_csv(value), row[2]) << row[0];
        EXPECT_EQ(format_real_notation(value), row[3]) << row[0];
        EXPECT_EQ(format_real_log(value), row[4]) << row[0];
    }
}

TEST(NumberText, TableValuesHaveFixedDecimalsAndTheCsvFormsOfNonFiniteValues) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // -12.5 with 0 decimals gives "-12", so an exact half rounds to even. NaN of either sign
    // prints "NaN", unlike the notation form, which keeps "-NaN".
    const Case cases[] = {
        {300.0, 2, "300.00"},
        {1.0 / 3.0, 2, "0.33"},
        {0.675, 2, "0.68"},
        {-12.5, 0, "-12"},
        {1e20, 2, "100000000000000000000.00"},
        {inf, 2, "inf"},
        {-inf, 2, "-inf"},
        {nan, 2, "NaN"},
        {-nan, 2, "NaN"},
        {0.0 * inf, 2, "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_real_fixed(c.value, c.decimals), c.text) << c.value;
}

}  // namespace
}  // namespace kst
