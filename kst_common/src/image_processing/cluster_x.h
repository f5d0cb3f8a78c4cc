#pragma once

#include <cstdint>
#include <expected>
#include <vector>

#include "platform/image/contour.h"

namespace kst {

// One lane, built while sweeping outlines from left to right: the outlines
// in the order they joined and the x range over all their points. A new
// cluster is empty, with both ends at 0.
struct ClusterX {
    std::vector<Contour> contours;
    std::uint32_t min_x = 0;
    std::uint32_t max_x = 0;

    // Offers an outline; outlines must come in ascending order of their
    // smallest x. An empty cluster takes any outline; another takes it when
    // its x range reaches the outline's smallest x (touching counts) and
    // widens its range. A refused outline is handed back unchanged.
    std::expected<void, Contour> add(Contour contour);
};

}  // namespace kst
