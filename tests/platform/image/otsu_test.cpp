/*
 * Tests for otsu_level check that it returns the same threshold as an exhaustive scorer on random
 * images, on small worked cases, and on single rows of many widths. The scorer splits the pixels
 * at each level t into those at or below t and those above it. It scores each split as
 * n1·n2·(mean1 − mean2)² and keeps the first best level. Each result is compared with EXPECT_EQ,
 * so the threshold must match exactly, with ties settled the same way.
 */
#include "platform/image/otsu.h"

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace kst {
namespace {

GrayImage image_of(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> bytes) {
    return GrayImage::make(width, height, std::move(bytes));
}

// Scores every level straight from the pixels, without a histogram.
std::uint8_t brute_force_otsu(const std::vector<std::uint8_t>& pixels) {
    std::uint8_t best_level = 0;
    // Starting below any real score lets the first level that splits the pixels win; if no level
    // splits them (empty or single-valued), 0 is returned.
    double best_score = -1.0;
    for (int t = 0; t < 256; ++t) {
        std::uint64_t n1 = 0, s1 = 0, n2 = 0, s2 = 0;
        for (const std::uint8_t v : pixels) {
            if (v <= t) {
                ++n1;
                s1 += v;
            } else {
                ++n2;
                s2 += v;
            }
        }
        if (n1 == 0 || n2 == 0) continue;
        const double d = static_cast<double>(s1) / static_cast<double>(n1) - static_cast<double>(s2) / static_cast<double>(n2);
        const double score = static_cast<double>(n1) * static_cast<double>(n2) * (d * d);
        // The strict comparison keeps the smallest level among equal scores, which the tie cases
        // below rely on.
        if (score > best_score) {
            best_score = score;
            best_level = static_cast<std::uint8_t>(t);
        }
    }
    return best_level;
}

TEST(OtsuLevel, MatchesABruteForceScoreOnRandomImages) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const std::uint32_t width = 1 + rng() % 40;
        const std::uint32_t height = 1 + rng() % 40;
        // Mix of narrow and wide value ranges, some bimodal, so that ties and
        // near-ties between levels occur.
        const int lo = static_cast<int>(rng() % 256);
        // Keeps hi within [lo, 255]; for example, lo = 250 draws rng() % 6, so hi ranges up to
        // 255.
        const int hi = lo + static_cast<int>(rng() % (256 - lo));
        const int second = static_cast<int>(rng() % 256);
        std::vector<std::uint8_t> pixels(std::size_t{width} * height);
        for (auto& p : pixels) {
            // About one pixel in three takes the shared value `second`, adding a spike apart from
            // the lo..hi spread.
            const bool use_second = rng() % 3 == 0;
            p = static_cast<std::uint8_t>(use_second ? second : lo + static_cast<int>(rng() % (hi - lo + 1)));
        }
        EXPECT_EQ(otsu_level(image_of(width, height, pixels)), brute_force_otsu(pixels)) << "round " << round;
    }
}

TEST(OtsuLevel, TiesSingleValuesAndEmptyImages) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
        std::vector<std::uint8_t> pixels;
        std::uint8_t level;
    };
    const std::vector<Case> cases = {
        {"empty image", 0, 0, {}, 0},
        {"single pixel", 1, 1, {200}, 0},
        {"single grey value", 3, 2, {77, 77, 77, 77, 77, 77}, 0},
        // Every level from 0 to 254 splits 0 from 255 with the same score.
        {"equal scores take the smallest level", 4, 1, {0, 255, 255, 0}, 0},
        {"tie between two grey values", 2, 2, {10, 20, 20, 10}, 10},
        {"two classes of unequal size", 5, 1, {0, 0, 0, 0, 100}, 0},
        {"three clusters: 0|100,250 scores 245000, 0,100|250 scores 320000", 6, 1, {0, 0, 100, 100, 250, 250}, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(otsu_level(image_of(c.width, c.height, c.pixels)), c.level) << c.name;
    }
}

TEST(OtsuLevel, CountsEveryPixelOfLongRows) {
    // Lengths around the eight-byte steps of the counting loop.
    for (std::uint32_t width = 1; width < 40; ++width) {
        std::vector<std::uint8_t> pixels(width, 50);
        pixels.back() = 200;
        // For width 3, every level from 50 to 199 scores 2·1·150² = 45000, so the smallest, 50, is
        // expected.
        EXPECT_EQ(otsu_level(image_of(width, 1, pixels)), width == 1 ? 0 : 50) << "width " << width;
    }
}

}  // namespace
}  // namespace kst
