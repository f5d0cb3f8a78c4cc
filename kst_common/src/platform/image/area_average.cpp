#include "platform/image/area_average.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <vector>

#include "platform/image/row_ranges.h"

namespace kst {
namespace {

// Written here rather than taken from a library: the Debian image libraries
// the program links offer no area average on a plain grey buffer.

// Which source pixels each output pixel covers along one axis, and by how
// much. Lengths are counted in the largest unit in which a source pixel
// (`out` / g units long, g the greatest common divisor of the sizes) and an
// output pixel (`in` / g units, the `length`) are both whole, so every
// overlap is a whole number and the average is exact: output o reads
// `count[o]` source pixels from `first[o]` with the overlaps at
// `weights[o * span]`.
struct Coverage {
    std::uint64_t length = 0;
    std::size_t span = 0;
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> weights;
};

Coverage make_coverage(std::uint32_t in, std::uint32_t out) {
    const std::uint32_t g = std::gcd(in, out);
    const std::uint64_t source_length = out / g;
    Coverage c;
    c.length = in / g;
    c.span = in / out + 2;
    c.first.resize(out);
    c.count.resize(out);
    c.weights.assign(c.span * out, 0);
    for (std::uint32_t o = 0; o < out; ++o) {
        // Output o spans [lo, hi), source pixel i spans [i, i + 1) source lengths.
        const std::uint64_t lo = o * c.length;
        const std::uint64_t hi = lo + c.length;
        const std::uint64_t first = lo / source_length;
        const std::uint64_t last = (hi - 1) / source_length;
        c.first[o] = static_cast<std::uint32_t>(first);
        c.count[o] = static_cast<std::uint32_t>(last - first + 1);
        for (std::uint64_t i = first; i <= last; ++i) {
            const std::uint64_t begin = std::max(lo, i * source_length);
            const std::uint64_t end = std::min(hi, (i + 1) * source_length);
            c.weights[o * c.span + (i - first)] = static_cast<std::uint32_t>(end - begin);
        }
    }
    return c;
}

// Output rows [begin, end): per output row, its source rows weighted and
// summed per source column, then those column sums weighted and summed per
// output column, then divided by the output pixel's area and rounded to
// nearest, halves up. `Sum` must hold 511 times that area: 32 bits do for
// most sizes, which keeps the loops narrow and the division quick.
template <typename Sum>
void reduce_rows(const GrayImage& image, const Coverage& across, const Coverage& down, std::uint32_t width,
                 std::uint32_t begin, std::uint32_t end, std::uint8_t* out) {
    const auto area = static_cast<Sum>(across.length * down.length);
    std::vector<Sum> columns(image.width);
    for (std::uint32_t y = begin; y < end; ++y) {
        std::ranges::fill(columns, 0);
        for (std::uint32_t j = 0; j < down.count[y]; ++j) {
            const Sum weight = down.weights[y * down.span + j];
            const std::uint8_t* row = image.row(down.first[y] + j).data();
            for (std::size_t x = 0; x < columns.size(); ++x) columns[x] += weight * row[x];
        }
        std::uint8_t* out_row = out + std::size_t{y} * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t* weights = across.weights.data() + x * across.span;
            const Sum* source = columns.data() + across.first[x];
            Sum sum = 0;
            for (std::uint32_t i = 0; i < across.count[x]; ++i) sum += weights[i] * source[i];
            out_row[x] = static_cast<std::uint8_t>((2 * sum + area) / (2 * area));
        }
    }
}

}  // namespace

GrayImage area_average(const GrayImage& image, std::uint32_t width, std::uint32_t height) {
    width = std::min(width, image.width);
    height = std::min(height, image.height);
    if (width == image.width && height == image.height) return image;
    if (width == 0 || height == 0) return GrayImage::make(width, height, {});

    const Coverage across = make_coverage(image.width, width);
    const Coverage down = make_coverage(image.height, height);
    const bool narrow = 511 * across.length * down.length <= std::numeric_limits<std::uint32_t>::max();
    GrayBytes out(std::size_t{width} * height);
    const std::size_t cost_per_row = image.width * down.span + std::size_t{width} * across.span;
    for_each_row_range(height, cost_per_row, [&](std::uint32_t begin, std::uint32_t end) {
        if (narrow) reduce_rows<std::uint32_t>(image, across, down, width, begin, end, out.data());
        else reduce_rows<std::uint64_t>(image, across, down, width, begin, end, out.data());
    });
    return GrayImage::make(width, height, std::move(out));
}

}  // namespace kst
