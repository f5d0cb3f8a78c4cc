/*
 * Checks threshold_binary, which maps a grayscale image to one whose pixels are 255 where the
 * source pixel is strictly above the level and 0 otherwise. The tests cover the edge levels, row
 * widths on both sides of the comparison loop's 16-byte steps, the output's size, the unchanged
 * source and an empty image.
 */
#include "platform/image/threshold.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace kst {
namespace {

TEST(ThresholdBinary, PixelsAboveTheLevelBecome255AndTheRest0) {
    struct Case {
        std::uint8_t level;
        std::vector<std::uint8_t> expected;
    };
    const std::vector<std::uint8_t> pixels = {0, 1, 99, 100, 101, 254, 255};
    // Each case traces the strict comparison. At level 100 the pixel 100 stays 0 and 101 becomes
    // 255. No pixel can exceed level 255, so all become 0. At level 0 every pixel but 0 becomes
    // 255.
    for (const Case& c : {Case{100, {0, 0, 0, 0, 255, 255, 255}}, Case{0, {0, 255, 255, 255, 255, 255, 255}},
                          Case{255, {0, 0, 0, 0, 0, 0, 0}}, Case{254, {0, 0, 0, 0, 0, 0, 255}}}) {
        const GrayImage binary = threshold_binary(GrayImage::make(7, 1, pixels), c.level);
        EXPECT_EQ(std::vector<std::uint8_t>(binary.bytes().begin(), binary.bytes().end()), c.expected)
            << "level " << int{c.level};
    }
}

TEST(ThresholdBinary, EveryPixelOfLongRowsFollowsTheRule) {
    // Lengths around the 16-byte steps of the comparison loop.
    std::mt19937 rng(1);
    // Widths 1 through 49 give whole 16-byte steps together with every count of leftover bytes.
    for (std::uint32_t width = 1; width < 50; ++width) {
        std::vector<std::uint8_t> pixels(width);
        for (auto& p : pixels) p = static_cast<std::uint8_t>(rng());
        const auto level = static_cast<std::uint8_t>(rng());
        const GrayImage binary = threshold_binary(GrayImage::make(width, 1, pixels), level);
        for (std::uint32_t x = 0; x < width; ++x) {
            ASSERT_EQ(binary.at(x, 0), pixels[x] > level ? 255 : 0) << "width " << width << ", x " << x;
        }
    }
}

TEST(ThresholdBinary, KeepsTheSizeAndLeavesTheSourceAlone) {
    const GrayImage source = GrayImage::make(3, 2, {10, 200, 30, 40, 250, 60});
    const GrayImage binary = threshold_binary(source, 100);
    EXPECT_EQ(binary.width, 3u);
    EXPECT_EQ(binary.height, 2u);
    EXPECT_EQ(binary, GrayImage::make(3, 2, {0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(source, GrayImage::make(3, 2, {10, 200, 30, 40, 250, 60}));
    // A default-constructed image has no bytes, and thresholding it yields none.
    EXPECT_EQ(threshold_binary(GrayImage{}, 0).bytes().size(), 0u);
}

}  // namespace
}  // namespace kst
