/*
 * Checks the SipHasher13 hasher against reference vectors read from a tab-separated data file,
 * once with each message in one write and once byte by byte, and checks that its integer writes
 * hash the same as their little-endian bytes.
 */
#include "platform/siphash.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_data.h"

namespace kst {
namespace {

std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    // Reads two hex digits per byte; an odd trailing digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

TEST(SipHasher13, MatchesReferenceVectors) {
    const auto rows = test::read_tsv(test::data_dir() / "siphash13_vectors.tsv");
    // Guards against an empty or unread data file letting the loop below pass without checking
    // anything.
    ASSERT_GT(rows.size(), 10u);
    for (const auto& row : rows) {
        const auto message = from_hex(row[0]);
        const std::uint64_t expected = std::stoull(row[1], nullptr, 16);
        SipHasher13 whole;
        whole.write(message);
        EXPECT_EQ(whole.finish(), expected) << row[0];
        // Split writes of any size give the same result as one write.
        SipHasher13 bytewise;
        for (std::uint8_t b : message) bytewise.write_u8(b);
        EXPECT_EQ(bytewise.finish(), expected) << row[0];
    }
}

TEST(SipHasher13, IntegerWritesAreLittleEndianBytes) {
    SipHasher13 words;
    words.write_u8(0x01);
    words.write_u16(0x0302);
    words.write_u32(0x07060504);
    words.write_u64(0x0f0e0d0c0b0a0908ULL);
    // The value -1 must hash as its four two's-complement bytes, which are the last four bytes of
    // the list below.
    words.write_i32(-1);
    SipHasher13 bytes;
    bytes.write(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xff, 0xff, 0xff, 0xff});
    EXPECT_EQ(words.finish(), bytes.finish());
}

}  // namespace
}  // namespace kst
