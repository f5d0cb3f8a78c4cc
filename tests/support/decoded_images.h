#pragma once

#include <cstdint>
#include <vector>

#include "models/image_data.h"

namespace kst::test {

// An image record named `name` holding decoded 8-bit grey pixels, not inverted,
// so the grey copy equals `pixels` (row-major, width x height).
ImageData decoded_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels,
                        const std::string& name = "gel.png");
// The same, every pixel `fill`.
ImageData decoded_image(std::uint32_t width, std::uint32_t height, std::uint8_t fill = 0);

// A ROI rectangle without intensity.
Region roi(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

// A new lane holding `region`.
Lane lane_with(Region region);

}  // namespace kst::test
