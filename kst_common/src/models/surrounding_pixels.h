#pragma once

#include <cstdint>
#include <vector>

namespace kst {

// Grey values taken around a ROI, each list ordered by band (nearest the ROI
// first), then along the ROI's edge.
struct SurroundingPixels {
    std::vector<std::uint8_t> top;
    std::vector<std::uint8_t> bottom;
    std::vector<std::uint8_t> left;
    std::vector<std::uint8_t> right;

    // The median of the top and bottom values together (left and right are
    // not used): the middle value of an odd count, the floor of the mean of
    // the two middle values of an even count, 0 without values.
    [[nodiscard]] std::uint8_t median_top_bottom() const;

    friend bool operator==(const SurroundingPixels&, const SurroundingPixels&) = default;
};

}  // namespace kst
