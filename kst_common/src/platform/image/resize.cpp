#include "platform/image/resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include "platform/image/row_ranges.h"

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

// Rounds half up and clamps to 0..255: floor(v + 0.5) clamped. For the
// values in range the floor is the truncation, which needs no library call.
std::uint8_t to_byte(float v) {
    const float t = v + 0.5F;
    if (!(t > 0.0F)) return 0;
    if (t >= 255.0F) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(t));
}

// Four floats handled by one instruction. Every lane does the scalar
// arithmetic of its own output (the same products added in the same
// order), so the results are those of a plain loop, bit for bit.
using Float4 = float __attribute__((vector_size(16)));

Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

Float4 splat4(float v) { return Float4{v, v, v, v}; }

// Rows resampled 8 at a time: the block is first laid out column by column
// (the 8 samples of a column side by side), so that each tap multiplies 8
// contiguous values.
constexpr std::uint32_t kBlockRows = 8;

void resample_row_block(std::span<const std::uint8_t> src, std::uint32_t in_width, std::uint32_t first_row,
                        const Taps& t, std::uint32_t out_width, std::vector<float>& columns, float* out) {
    for (std::uint32_t r = 0; r < kBlockRows; ++r) {
        const std::uint8_t* row = src.data() + std::size_t{first_row + r} * in_width;
        for (std::uint32_t k = 0; k < in_width; ++k) columns[std::size_t{k} * kBlockRows + r] = row[k];
    }
    for (std::uint32_t x = 0; x < out_width; ++x) {
        const float* w = t.weights.data() + x * t.taps;
        const float* c = columns.data() + std::size_t{t.first[x]} * kBlockRows;
        Float4 lo = splat4(0.0F);
        Float4 hi = splat4(0.0F);
        for (std::uint32_t j = 0; j < t.count[x]; ++j) {
            const Float4 wj = splat4(w[j]);
            lo += wj * load4(c + std::size_t{j} * kBlockRows);
            hi += wj * load4(c + std::size_t{j} * kBlockRows + 4);
        }
        float sums[kBlockRows];
        store4(sums, lo);
        store4(sums + 4, hi);
        for (std::uint32_t r = 0; r < kBlockRows; ++r) out[std::size_t{first_row + r} * out_width + x] = sums[r];
    }
}

void resample_row(const std::uint8_t* row, const Taps& t, std::uint32_t out_width, float* dst) {
    for (std::uint32_t x = 0; x < out_width; ++x) {
        const float* w = t.weights.data() + x * t.taps;
        const std::uint8_t* s = row + t.first[x];
        float acc = 0.0F;
        for (std::uint32_t j = 0; j < t.count[x]; ++j) acc += w[j] * s[j];
        dst[x] = acc;
    }
}

bool all_zero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Rows: every source row resampled to `out_width` samples (kept as floats).
// `zero_rows` tells which source rows hold only zeros (their output is all
// zero, which the columns pass skips).
std::vector<float> resample_rows(std::span<const std::uint8_t> src, std::uint32_t in_width, std::uint32_t rows,
                                 std::uint32_t out_width, std::vector<bool>& zero_rows) {
    std::vector<float> out(std::size_t{out_width} * rows);
    zero_rows.assign(rows, false);
    for (std::uint32_t y = 0; y < rows; ++y) zero_rows[y] = all_zero(src.subspan(std::size_t{y} * in_width, in_width));
    if (in_width == out_width) {
        std::copy(src.begin(), src.end(), out.begin());
        return out;
    }
    const Taps t = make_taps(in_width, out_width);
    const std::uint32_t blocks = rows / kBlockRows;
    for_each_row_range(blocks, kBlockRows * t.taps * out_width, [&](std::uint32_t begin, std::uint32_t end) {
        std::vector<float> columns(std::size_t{in_width} * kBlockRows);
        for (std::uint32_t b = begin; b < end; ++b)
            resample_row_block(src, in_width, b * kBlockRows, t, out_width, columns, out.data());
    });
    for (std::uint32_t y = blocks * kBlockRows; y < rows; ++y)
        resample_row(src.data() + std::size_t{y} * in_width, t, out_width, out.data() + std::size_t{y} * out_width);
    return out;
}

// One output row of the columns pass: the weighted sum of source rows
// first .. first + count, rounded. Rows of zeros add nothing and are skipped
// (their products are zeros, which leave every sum as it is).
void resample_column_row(const std::vector<float>& src, std::uint32_t width, const float* w, std::uint32_t first,
                         std::uint32_t count, const std::vector<bool>& zero_rows, std::vector<float>& acc,
                         std::uint8_t* out) {
    std::fill(acc.begin(), acc.end(), 0.0F);
    bool any = false;
    for (std::uint32_t j = 0; j < count; ++j) {
        if (zero_rows[first + j]) continue;
        any = true;
        const float* s = src.data() + std::size_t{first + j} * width;
        const Float4 wj4 = splat4(w[j]);
        std::uint32_t x = 0;
        for (; x + 4 <= width; x += 4) store4(acc.data() + x, load4(acc.data() + x) + wj4 * load4(s + x));
        for (; x < width; ++x) acc[x] += w[j] * s[x];
    }
    if (!any) {
        std::fill(out, out + width, std::uint8_t{0});
        return;
    }
    std::transform(acc.begin(), acc.end(), out, to_byte);
}

// Columns: the row-resampled image resampled to `out_height` rows, rounded.
GrayBytes resample_columns(const std::vector<float>& src, std::uint32_t width, std::uint32_t in_height,
                           std::uint32_t out_height, const std::vector<bool>& zero_rows) {
    GrayBytes out(std::size_t{width} * out_height);
    if (in_height == out_height) {
        std::transform(src.begin(), src.end(), out.begin(), to_byte);
        return out;
    }
    const Taps t = make_taps(in_height, out_height);
    for_each_row_range(out_height, t.taps * width, [&](std::uint32_t begin, std::uint32_t end) {
        std::vector<float> acc(width);
        for (std::uint32_t y = begin; y < end; ++y)
            resample_column_row(src, width, t.weights.data() + y * t.taps, t.first[y], t.count[y], zero_rows, acc,
                                out.data() + std::size_t{y} * width);
    });
    return out;
}

}  // namespace

GrayImage resize_lanczos3(const GrayImage& image, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return GrayImage::make(width, height, {});
    if (image.width == 0 || image.height == 0 || image.bytes().empty())
        return GrayImage::make(width, height, GrayBytes(std::size_t{width} * height, 0));
    if (image.width == width && image.height == height) return image;
    std::vector<bool> zero_rows;
    const std::vector<float> rows = resample_rows(image.bytes(), image.width, image.height, width, zero_rows);
    return GrayImage::make(width, height, resample_columns(rows, width, image.height, height, zero_rows));
}

}  // namespace kst
