#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/gray_image.h"

namespace kst {

// A horizontal stretch of equal non-zero pixels in one row, x_first to x_last
// inclusive, and the component it belongs to.
struct ComponentRun {
    std::uint32_t y = 0;
    std::uint32_t x_first = 0;
    std::uint32_t x_last = 0;
    std::uint32_t component = 0;

    friend bool operator==(const ComponentRun&, const ComponentRun&) = default;
};

// The 8-connected components of an image's non-zero pixels (0 is the
// background): two pixels share a component exactly when a chain of
// 8-neighbouring pixels of the same value links them. The pixels come as runs
// in raster order (rows top to bottom, runs left to right); components are
// numbered 0 .. component_count - 1 in the raster order of their first pixel.
struct ConnectedComponents {
    std::vector<ComponentRun> runs;
    std::uint32_t component_count = 0;
};

// Labels the components of `image`. Images of 2^32 pixels or more are not
// labelled and yield no runs.
ConnectedComponents label_connected_components(const GrayImage& image);

}  // namespace kst
