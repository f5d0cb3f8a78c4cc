#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kst {

// A pixel position: x is the column, y the row (growing downwards); the
// image's top-left pixel is (0, 0). Ordered by x, then y.
struct PixelPoint {
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    friend auto operator<=>(const PixelPoint&, const PixelPoint&) = default;
};

// Whether an outline bounds a shape from outside or a hole inside one.
enum class BorderKind { Outer, Hole };

// An outline in an image: its vertices in order, the index of an enclosing
// outline if any, and its kind. Band outlines are convex hulls without a
// parent, of the outer kind.
struct Contour {
    std::vector<PixelPoint> points;
    std::optional<std::size_t> parent;
    BorderKind border_kind = BorderKind::Outer;

    friend bool operator==(const Contour&, const Contour&) = default;
};

}  // namespace kst
