#pragma once

#include "platform/image/contour.h"

namespace kst {

// Polygon operations on band outlines, whose points are their vertices in order.
struct Polygon {
    // True when every point of `inner` lies inside `outer` by the crossing
    // rule (a point left of an odd number of the edges that cross its row).
    // Points on the outline count as inside on the left and top sides of an
    // axis-aligned rectangle and outside on its right and bottom sides, so an
    // outline never contains itself. An outline of fewer than 3 points neither
    // contains nor is contained.
    [[nodiscard]] static bool contains(const Contour& outer, const Contour& inner);
};

}  // namespace kst
