#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "models/intensity.h"
#include "models/surrounding_pixels.h"
#include "platform/image/gray_image.h"
#include "platform/uuid.h"

namespace kst {

// One ROI rectangle in image pixels, origin top-left. A default-made region
// draws a new random UUID.
struct Region {
    Uuid id = Uuid::new_v4();
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<Intensity> intensity;  // the measurement of the last calculation

    // The grey values in `thickness` rows above and below and columns left
    // and right of the ROI, nearest band first; corners are never taken.
    [[nodiscard]] SurroundingPixels get_surrounding_pixels(const GrayImage& image, std::uint32_t thickness) const;
    // Sums the ROI's pixels inside the image, stores the fresh intensity (no
    // factors) in the ROI and returns it.
    Intensity calc_intensity(const GrayImage& image, std::uint8_t threshold);

    // Fills the gaps between neighbouring regions with regions of the first
    // (reference) region's size: for each neighbouring pair in list order,
    // as many as fit whole into the gap, evenly spaced, their y stepping
    // linearly from the left region's to the right one's. Appends them, then
    // sorts the list stably by x. A single region, or a reference of width 0,
    // leaves the list as it is.
    static void interpolate(std::vector<Region>& regions);

    friend bool operator==(const Region&, const Region&) = default;
};

// Region { id: ..., x: 1, y: 2, width: 3, height: 4, intensity: None }
std::string to_log_text(const Region& region);

}  // namespace kst

template <>
struct fmt::formatter<kst::Region> : fmt::formatter<std::string_view> {
    auto format(const kst::Region& v, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(kst::to_log_text(v), ctx);
    }
};
