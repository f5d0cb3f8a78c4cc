#include "platform/number_text.h"

#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "support/test_data.h"

namespace kst {
namespace {

TEST(NumberText, EveryFormMatchesTheReferenceTable) {
    const auto rows = test::read_tsv(test::data_dir() / "real_number_forms.tsv");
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

}  // namespace
}  // namespace kst
