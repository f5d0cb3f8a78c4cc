#include "platform/image/area_average.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace kst {
namespace {

// Random pixels of at least `floor`.
GrayImage random_image(std::uint32_t w, std::uint32_t h, unsigned seed, std::uint8_t floor = 0) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(floor, 255);
    std::vector<std::uint8_t> px(std::size_t{w} * h);
    for (auto& p : px) p = static_cast<std::uint8_t>(value(rng));
    return GrayImage::make(w, h, std::move(px));
}

// One output pixel straight from the definition: every source pixel
// weighted by the area it shares with the output pixel, over the output
// pixel's area, rounded half up. Lengths are scaled by the output size
// (x by w, y by h) so that the areas are whole numbers; only the source
// pixels that can overlap are visited.
std::uint8_t reference_pixel(const GrayImage& img, std::uint32_t w, std::uint32_t h, std::uint32_t x,
                             std::uint32_t y) {
    const auto overlap = [](std::uint64_t a0, std::uint64_t a1, std::uint64_t b0, std::uint64_t b1) {
        return std::min(a1, b1) > std::max(a0, b0) ? std::min(a1, b1) - std::max(a0, b0) : 0;
    };
    std::uint64_t sum = 0;
    const std::uint32_t x0 = std::uint32_t(std::uint64_t{x} * img.width / w);
    const std::uint32_t y0 = std::uint32_t(std::uint64_t{y} * img.height / h);
    const std::uint32_t x1 = std::min(img.width, std::uint32_t(std::uint64_t{x + 1} * img.width / w + 1));
    const std::uint32_t y1 = std::min(img.height, std::uint32_t(std::uint64_t{y + 1} * img.height / h + 1));
    for (std::uint32_t sy = y0; sy < y1; ++sy) {
        for (std::uint32_t sx = x0; sx < x1; ++sx) {
            const std::uint64_t area = overlap(std::uint64_t{sx} * w, std::uint64_t{sx + 1} * w,
                                               std::uint64_t{x} * img.width, std::uint64_t{x + 1} * img.width) *
                                       overlap(std::uint64_t{sy} * h, std::uint64_t{sy + 1} * h,
                                               std::uint64_t{y} * img.height, std::uint64_t{y + 1} * img.height);
            sum += area * img.at(sx, sy);
        }
    }
    const std::uint64_t whole = std::uint64_t{img.width} * img.height;
    return static_cast<std::uint8_t>((2 * sum + whole) / (2 * whole));
}

TEST(AreaAverage, EveryPixelIsTheExactMeanOfTheAreaItCovers) {
    struct Case {
        std::uint32_t from_w, from_h, to_w, to_h;
        std::uint8_t floor = 0;
    };
    // Whole and fractional ratios, one axis only (a picture just wider than
    // the largest texture), a single output pixel, a target wider than the
    // source (that axis keeps its size), and sizes without a common divisor
    // whose sums of bright pixels need more than 32 bits.
    const Case cases[] = {{8, 6, 4, 3},    {7, 5, 3, 2},     {17, 3, 16, 3}, {5, 40, 5, 7},
                          {9, 9, 1, 1},    {31, 29, 30, 11}, {13, 11, 20, 4}, {4099, 4093, 4, 3, 128}};
    for (const Case& c : cases) {
        const GrayImage src = random_image(c.from_w, c.from_h, c.from_w * 37 + c.to_h, c.floor);
        const GrayImage out = area_average(src, c.to_w, c.to_h);
        const std::uint32_t w = std::min(c.to_w, c.from_w);
        ASSERT_EQ(out.width, w);
        ASSERT_EQ(out.height, c.to_h);
        int wrong = 0;
        for (std::uint32_t y = 0; y < out.height && wrong < 5; ++y) {
            for (std::uint32_t x = 0; x < out.width && wrong < 5; ++x) {
                const std::uint8_t want = reference_pixel(src, w, c.to_h, x, y);
                wrong += out.at(x, y) != want;
                EXPECT_EQ(out.at(x, y), want)
                    << c.from_w << "x" << c.from_h << " -> " << c.to_w << "x" << c.to_h << " at " << x << "," << y;
            }
        }
    }
}

TEST(AreaAverage, WeighsPartlyCoveredPixelsAndRoundsHalvesUp) {
    // Three pixels into two: each output covers one and a half.
    const GrayImage three = area_average(GrayImage::make(3, 1, {0, 0, 255}), 2, 1);
    EXPECT_EQ(three.bytes()[0], 0);
    EXPECT_EQ(three.bytes()[1], 170);
    EXPECT_EQ(area_average(GrayImage::make(2, 1, {0, 1}), 1, 1).bytes()[0], 1);
}

TEST(AreaAverage, KeepsTheSameSizeAndGivesNothingForNothing) {
    const GrayImage src = random_image(6, 4, 1);
    EXPECT_EQ(area_average(src, 6, 4).pixels, src.pixels) << "the same size shares the buffer";
    EXPECT_EQ(area_average(src, 9, 9).pixels, src.pixels);
    const GrayImage none = area_average(src, 0, 3);
    EXPECT_EQ(none.width, 0U);
    EXPECT_TRUE(none.bytes().empty());
    EXPECT_TRUE(area_average(GrayImage{}, 4, 4).bytes().empty());
}

}  // namespace
}  // namespace kst
