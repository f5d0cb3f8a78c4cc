#include "platform/image/resize.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

namespace kst {
namespace {

// Written here rather than taken from a library: the program needs exactly
// this resampling (stretched Lanczos-3 kernel, normalised weights) on its own
// grey buffers, and the Debian image libraries it links offer none.

constexpr double kRadius = 3.0;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double lanczos3(double x) { return (-kRadius <= x && x < kRadius) ? sinc(x) * sinc(x / kRadius) : 0.0; }

// The taps of every output position along one axis: output i reads `count[i]`
// source samples from `first[i]` with the weights at `weights[i * taps]`.
struct Taps {
    std::size_t taps = 0;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;
};

Taps make_taps(std::uint32_t in_size, std::uint32_t out_size) {
    const double scale = static_cast<double>(in_size) / out_size;
    const double filter_scale = std::max(scale, 1.0);
    const double support = kRadius * filter_scale;
    Taps t;
    t.taps = static_cast<std::size_t>(std::ceil(support)) * 2 + 1;
    t.first.resize(out_size);
    t.count.resize(out_size);
    t.weights.assign(t.taps * out_size, 0.0F);
    std::vector<double> k(t.taps);
    for (std::uint32_t i = 0; i < out_size; ++i) {
        const double centre = (i + 0.5) * scale;
        const auto lo = static_cast<std::int64_t>(std::max(0.0, std::trunc(centre - support + 0.5)));
        const auto hi = std::min<std::int64_t>(static_cast<std::int64_t>(std::trunc(centre + support + 0.5)), in_size);
        const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(hi - lo, 0, static_cast<std::int64_t>(t.taps)));
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            k[j] = lanczos3((static_cast<double>(j) + lo - centre + 0.5) / filter_scale);
            sum += k[j];
        }
        for (std::size_t j = 0; j < n; ++j) t.weights[i * t.taps + j] = static_cast<float>(sum != 0.0 ? k[j] / sum : 0.0);
        t.first[i] = static_cast<std::uint32_t>(lo);
        t.count[i] = static_cast<std::uint32_t>(n);
    }
    return t;
}

// Runs `rows(begin, end)` over [0, count) split into contiguous parts, one
// per hardware thread when the work (count x cost_per_row multiply-adds) is
// large enough to pay for starting threads. Every output row is computed the
// same way whichever part it falls in, so the result does not depend on the
// split.
void for_each_row_range(std::uint32_t count, std::size_t cost_per_row,
                        const std::function<void(std::uint32_t, std::uint32_t)>& rows) {
    constexpr std::size_t kWorkPerThread = std::size_t{1} << 21;
    const std::size_t hardware = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t by_work = std::max<std::size_t>(1, std::size_t{count} * cost_per_row / kWorkPerThread);
    const auto parts = static_cast<std::uint32_t>(std::min({hardware, by_work, std::size_t{count}, std::size_t{16}}));
    if (parts <= 1) {
        rows(0, count);
        return;
    }
    std::vector<std::jthread> workers;
    workers.reserve(parts - 1);
    const auto bound = [&](std::uint32_t part) { return static_cast<std::uint32_t>(std::uint64_t{count} * part / parts); };
    for (std::uint32_t part = 1; part < parts; ++part) {
        try {
            workers.emplace_back(rows, bound(part), bound(part + 1));
        } catch (const std::system_error&) {  // no thread to be had: this thread does the rest
            rows(bound(part), count);
            break;
        }
    }
    rows(0, bound(1));
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5F), 0.0F, 255.0F)); }

// Rows: every source row resampled to `out_width` samples (kept as floats).
std::vector<float> resample_rows(std::span<const std::uint8_t> src, std::uint32_t in_width, std::uint32_t rows,
                                 std::uint32_t out_width) {
    std::vector<float> out(std::size_t{out_width} * rows);
    if (in_width == out_width) {
        std::copy(src.begin(), src.end(), out.begin());
        return out;
    }
    const Taps t = make_taps(in_width, out_width);
    for_each_row_range(rows, t.taps * out_width, [&](std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y) {
            const std::uint8_t* row = src.data() + std::size_t{y} * in_width;
            float* dst = out.data() + std::size_t{y} * out_width;
            for (std::uint32_t x = 0; x < out_width; ++x) {
                const float* w = t.weights.data() + x * t.taps;
                const std::uint8_t* s = row + t.first[x];
                float acc = 0.0F;
                for (std::uint32_t j = 0; j < t.count[x]; ++j) acc += w[j] * s[j];
                dst[x] = acc;
            }
        }
    });
    return out;
}

// Columns: the row-resampled image resampled to `out_height` rows, rounded.
std::vector<std::uint8_t> resample_columns(const std::vector<float>& src, std::uint32_t width, std::uint32_t in_height,
                                           std::uint32_t out_height) {
    std::vector<std::uint8_t> out(std::size_t{width} * out_height);
    if (in_height == out_height) {
        std::transform(src.begin(), src.end(), out.begin(), to_byte);
        return out;
    }
    const Taps t = make_taps(in_height, out_height);
    for_each_row_range(out_height, t.taps * width, [&](std::uint32_t begin, std::uint32_t end) {
        std::vector<float> acc(width);
        for (std::uint32_t y = begin; y < end; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0F);
            const float* w = t.weights.data() + y * t.taps;
            for (std::uint32_t j = 0; j < t.count[y]; ++j) {
                const float* s = src.data() + std::size_t{t.first[y] + j} * width;
                const float wj = w[j];
                for (std::uint32_t x = 0; x < width; ++x) acc[x] += wj * s[x];
            }
            std::transform(acc.begin(), acc.end(), out.begin() + std::ptrdiff_t(std::size_t{y} * width), to_byte);
        }
    });
    return out;
}

}  // namespace

GrayImage resize_lanczos3(const GrayImage& image, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return GrayImage::make(width, height, {});
    if (image.width == 0 || image.height == 0 || image.bytes().empty())
        return GrayImage::make(width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 0));
    if (image.width == width && image.height == height) return image;
    const std::vector<float> rows = resample_rows(image.bytes(), image.width, image.height, width);
    return GrayImage::make(width, height, resample_columns(rows, width, image.height, height));
}

}  // namespace kst
