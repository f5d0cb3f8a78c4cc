#include "image_processing/polygon.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kst {
namespace {

__extension__ using Wide = __int128;  // holds the product of any two 32-bit coordinate differences

// The crossing rule for one point: flips at every edge that crosses the
// point's row to the right of it. The division truncates towards zero.
bool point_inside(std::span<const PixelPoint> vertices, const PixelPoint& p) {
    const std::int64_t px = p.x;
    const std::int64_t py = p.y;
    bool inside = false;
    for (std::size_t i = 0, j = vertices.size() - 1; i < vertices.size(); j = i++) {
        const std::int64_t xi = vertices[i].x;
        const std::int64_t yi = vertices[i].y;
        const std::int64_t xj = vertices[j].x;
        const std::int64_t yj = vertices[j].y;
        if ((yi > py) == (yj > py)) continue;
        const Wide crossing_x = xi + Wide{xj - xi} * (py - yi) / (yj - yi);
        if (px < crossing_x) inside = !inside;
    }
    return inside;
}

}  // namespace

bool Polygon::contains(const Contour& outer, const Contour& inner) {
    if (outer.points.size() < 3 || inner.points.size() < 3) return false;
    for (const PixelPoint& p : inner.points) {
        if (!point_inside(outer.points, p)) return false;
    }
    return true;
}

}  // namespace kst
