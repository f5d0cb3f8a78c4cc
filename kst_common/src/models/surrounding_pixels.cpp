#include "models/surrounding_pixels.h"

#include <array>
#include <cstddef>

namespace kst {
namespace {

using Histogram = std::array<std::size_t, 256>;

// The value at `rank` in the ascending order of the counted values.
std::uint8_t value_at_rank(const Histogram& counts, std::size_t rank) {
    std::size_t seen = 0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        seen += counts[v];
        if (rank < seen) return static_cast<std::uint8_t>(v);
    }
    return 255;
}

}  // namespace

std::uint8_t SurroundingPixels::median_top_bottom() const {
    // Counting the 256 grey levels gives the same order statistics as sorting
    // the joined list, without copying it.
    Histogram counts{};
    for (const std::uint8_t v : top) ++counts[v];
    for (const std::uint8_t v : bottom) ++counts[v];
    const std::size_t total = top.size() + bottom.size();
    if (total == 0) return 0;
    if (total % 2 == 1) return value_at_rank(counts, total / 2);
    const unsigned lower = value_at_rank(counts, total / 2 - 1);
    const unsigned upper = value_at_rank(counts, total / 2);
    return static_cast<std::uint8_t>((lower + upper) / 2);
}

}  // namespace kst
