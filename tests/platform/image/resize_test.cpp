#include "platform/image/resize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

namespace kst {
namespace {

GrayImage filled(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    return GrayImage::make(w, h, std::vector<std::uint8_t>(std::size_t{w} * h, v));
}

GrayImage random_image(std::uint32_t w, std::uint32_t h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(std::size_t{w} * h);
    for (auto& p : px) p = static_cast<std::uint8_t>(rng() & 0xFF);
    return GrayImage::make(w, h, std::move(px));
}

// The resampling written out directly, in doubles, one output pixel at a
// time: the weight of source pixel i for output o along an axis is the
// Lanczos-3 kernel at (i + 0.5 - centre) / stretch over the pixels within the
// stretched support, normalised.
std::vector<double> axis_weights(std::uint32_t in, std::uint32_t out, std::uint32_t o) {
    const double scale = double(in) / out;
    const double stretch = std::max(scale, 1.0);
    const double centre = (o + 0.5) * scale;
    const auto kernel = [](double x) {
        const auto sinc = [](double t) { return t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t); };
        return (x >= -3.0 && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0;
    };
    std::vector<double> w(in, 0.0);
    double sum = 0.0;
    for (std::uint32_t i = 0; i < in; ++i) {
        if (std::abs(i + 0.5 - centre) > 3.0 * stretch + 0.5) continue;
        w[i] = kernel((i + 0.5 - centre) / stretch);
        sum += w[i];
    }
    for (double& v : w) v /= sum;
    return w;
}

double reference_pixel(const GrayImage& img, std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y) {
    const auto wx = axis_weights(img.width, w, x);
    const auto wy = axis_weights(img.height, h, y);
    double acc = 0.0;
    for (std::uint32_t sy = 0; sy < img.height; ++sy)
        for (std::uint32_t sx = 0; sx < img.width; ++sx) acc += wy[sy] * wx[sx] * img.at(sx, sy);
    return acc;
}

TEST(ResizeLanczos3, MatchesTheDirectSumWithinOneStep) {
    struct Case {
        std::uint32_t from_w, from_h, to_w, to_h;
    };
    const Case cases[] = {{40, 30, 10, 8}, {17, 23, 51, 40}, {64, 16, 20, 37}, {9, 9, 9, 4}, {33, 5, 33, 13}};
    for (const Case& c : cases) {
        const GrayImage src = random_image(c.from_w, c.from_h, c.from_w * 31 + c.to_h);
        const GrayImage out = resize_lanczos3(src, c.to_w, c.to_h);
        ASSERT_EQ(out.width, c.to_w);
        ASSERT_EQ(out.height, c.to_h);
        for (std::uint32_t y = 0; y < c.to_h; ++y) {
            for (std::uint32_t x = 0; x < c.to_w; ++x) {
                const double want = std::clamp(reference_pixel(src, c.to_w, c.to_h, x, y), 0.0, 255.0);
                EXPECT_NEAR(out.at(x, y), want, 1.0) << c.from_w << "x" << c.from_h << " -> " << c.to_w << "x" << c.to_h
                                                     << " at " << x << "," << y;
            }
        }
    }
}

// The same sums taken one axis at a time (rows, then columns) in doubles,
// visiting only the taps with a weight: fast enough for images large enough
// that the resize splits its rows across threads.
std::vector<double> separable_reference(const GrayImage& img, std::uint32_t w, std::uint32_t h) {
    struct Axis {
        std::vector<std::uint32_t> first, last;
        std::vector<std::vector<double>> weights;
    };
    const auto axis = [](std::uint32_t in, std::uint32_t out) {
        Axis a;
        for (std::uint32_t o = 0; o < out; ++o) {
            std::vector<double> full = axis_weights(in, out, o);
            std::uint32_t lo = 0;
            std::uint32_t hi = in;
            while (lo < in && full[lo] == 0.0) ++lo;
            while (hi > lo && full[hi - 1] == 0.0) --hi;
            a.first.push_back(lo);
            a.last.push_back(hi);
            a.weights.push_back(std::move(full));
        }
        return a;
    };
    const Axis ax = axis(img.width, w);
    const Axis ay = axis(img.height, h);
    std::vector<double> rows(std::size_t{w} * img.height, 0.0);
    for (std::uint32_t sy = 0; sy < img.height; ++sy)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t sx = ax.first[x]; sx < ax.last[x]; ++sx)
                rows[std::size_t{sy} * w + x] += ax.weights[x][sx] * img.at(sx, sy);
    std::vector<double> out(std::size_t{w} * h, 0.0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t sy = ay.first[y]; sy < ay.last[y]; ++sy)
            for (std::uint32_t x = 0; x < w; ++x) out[std::size_t{y} * w + x] += ay.weights[y][sy] * rows[std::size_t{sy} * w + x];
    return out;
}

// Large enough that both passes split their rows across threads: every row,
// those at the seams between the parts included, must come out as the sums say.
TEST(ResizeLanczos3, LargeImagesMatchTheSumsInEveryRow) {
    const std::pair<std::uint32_t, std::uint32_t> cases[][2] = {{{1800, 1200}, {450, 300}}, {{500, 400}, {2000, 1600}}};
    for (const auto& [from, to] : cases) {
        const GrayImage src = random_image(from.first, from.second, from.first + to.second);
        const GrayImage out = resize_lanczos3(src, to.first, to.second);
        const std::vector<double> want = separable_reference(src, to.first, to.second);
        std::uint32_t bad_rows = 0;
        for (std::uint32_t y = 0; y < to.second; ++y) {
            bool row_ok = true;
            for (std::uint32_t x = 0; x < to.first; ++x)
                row_ok = row_ok && std::abs(out.at(x, y) - std::clamp(want[std::size_t{y} * to.first + x], 0.0, 255.0)) <= 1.0;
            bad_rows += row_ok ? 0 : 1;
        }
        EXPECT_EQ(bad_rows, 0U) << from.first << "x" << from.second << " -> " << to.first << "x" << to.second;
    }
}

// Rows go through the rows pass eight at a time, the last (height mod 8)
// one by one: copies of one row must come out equal wherever they fall.
TEST(ResizeLanczos3, EqualRowsStayEqualInBlocksAndInTheRest) {
    const GrayImage row = random_image(300, 1, 5);
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 13; ++i) px.insert(px.end(), row.bytes().begin(), row.bytes().end());
    const GrayImage out = resize_lanczos3(GrayImage::make(300, 13, std::move(px)), 77, 13);
    for (std::uint32_t y = 1; y < 13; ++y)
        for (std::uint32_t x = 0; x < 77; ++x) ASSERT_EQ(out.at(x, y), out.at(x, 0)) << x << "," << y;
}

// A band mask is mostly rows of zeros, which the columns pass skips: output
// rows next to, between and far from the non-zero rows must match the sums.
TEST(ResizeLanczos3, RowsOfZerosBesideBandsMatchTheSums) {
    for (const auto& [from, to] : {std::pair{std::pair{256u, 192u}, std::pair{1000u, 750u}},
                                   std::pair{std::pair{600u, 450u}, std::pair{150u, 113u}}}) {
        std::vector<std::uint8_t> px(std::size_t{from.first} * from.second, 0);
        std::mt19937 rng(from.first);
        for (std::uint32_t y = 0; y < from.second; ++y)
            if (y % 37 < 6 && y != 40)
                for (std::uint32_t x = 20; x < from.first - 20; ++x) px[std::size_t{y} * from.first + x] = rng() & 0xFF;
        const GrayImage src = GrayImage::make(from.first, from.second, std::move(px));
        const GrayImage out = resize_lanczos3(src, to.first, to.second);
        const std::vector<double> want = separable_reference(src, to.first, to.second);
        for (std::uint32_t y = 0; y < to.second; ++y)
            for (std::uint32_t x = 0; x < to.first; ++x)
                ASSERT_NEAR(out.at(x, y), std::clamp(want[std::size_t{y} * to.first + x], 0.0, 255.0), 1.0) << x << "," << y;
    }
}

TEST(ResizeLanczos3, FlatImagesStayFlat) {
    for (const auto& [w, h] : {std::pair{3u, 1u}, {1024u, 7u}, {5u, 900u}}) {
        const GrayImage out = resize_lanczos3(filled(100, 60, 77), w, h);
        for (const std::uint8_t v : out.bytes()) ASSERT_EQ(v, 77) << w << "x" << h;
    }
}

// Shrinking stretches the kernel: a single bright pixel anywhere in the row
// still shows in the 8-times smaller result; a kernel of fixed radius 3
// would step over most of them.
TEST(ResizeLanczos3, ShrinkingSeesEverySourcePixel) {
    for (std::uint32_t pos = 0; pos < 64; ++pos) {
        std::vector<std::uint8_t> row(64, 0);
        row[pos] = 255;
        const GrayImage out = resize_lanczos3(GrayImage::make(64, 1, row), 8, 1);
        int sum = 0;
        for (const std::uint8_t v : out.bytes()) sum += v;
        EXPECT_GT(sum, 0) << "bright pixel at " << pos;
    }
}

TEST(ResizeLanczos3, SameSizeKeepsThePixels) {
    const GrayImage src = random_image(31, 17, 3);
    EXPECT_EQ(resize_lanczos3(src, 31, 17), src);
}

TEST(ResizeLanczos3, EmptySizes) {
    EXPECT_TRUE(resize_lanczos3(filled(10, 10, 9), 0, 5).bytes().empty());
    EXPECT_TRUE(resize_lanczos3(filled(10, 10, 9), 5, 0).bytes().empty());
    const GrayImage from_empty = resize_lanczos3(GrayImage::make(0, 0, {}), 4, 3);
    EXPECT_EQ(from_empty, filled(4, 3, 0));
}

}  // namespace
}  // namespace kst
