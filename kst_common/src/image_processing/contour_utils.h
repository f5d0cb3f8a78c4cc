#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "models/region.h"
#include "platform/image/contour.h"

namespace kst {

// Switches of `contour_utils::retain_most_relevant_contours`.
struct RetainOptions {
    // An outline wider than this multiple of the reference width is too wide.
    float max_width_factor = 0.0f;
    // Drop outlines that lie inside another outline.
    bool remove_contained = false;
    // Reduce the outlines to one per lane.
    bool merge_lanes = false;
    // Drop outlines that are too wide.
    bool remove_wide = false;
};

// The extent of an outline's points (all 0 for an outline without points).
struct ContourBounds {
    std::uint32_t min_x = 0;
    std::uint32_t max_x = 0;
    std::uint32_t min_y = 0;
    std::uint32_t max_y = 0;

    [[nodiscard]] std::uint32_t width() const { return max_x - min_x; }
};

// Builds the same hull as `convex_hull` from points fed one at a time in
// ascending row-major order (by y, then x) as a raster scan meets them, or in
// ascending (x, y) order; repeats are allowed. Only the two chains of the
// hull so far are kept, so memory stays at the hull's size.
class HullBuilder {
public:
    void add(const PixelPoint& p);
    // The hull of the points added so far.
    [[nodiscard]] std::vector<PixelPoint> vertices() const;

private:
    std::vector<PixelPoint> clockwise_;         // keeps only clockwise turns
    std::vector<PixelPoint> counterclockwise_;  // keeps only counterclockwise turns
};

}  // namespace kst

namespace kst::contour_utils {

// The smallest and largest x and y over an outline's points.
ContourBounds contour_bounds(const Contour& contour);

// The vertices of the convex hull of `points` by the monotone chain: no
// collinear vertices, starting at the smallest x (smallest y among those) and
// running clockwise on the image (along the top first, y pointing down).
// No point or one point comes back as given, repeats of a single point as
// that point once; points all on one line give the line's two end points.
std::vector<PixelPoint> convex_hull(std::span<const PixelPoint> points);

// A band outline: the convex hull of `points`, no parent, outer kind.
Contour pts_to_contour(std::span<const PixelPoint> points);

// Reduces band outlines, sorted by their smallest x, to the most relevant
// one per lane around `reference`. First drops outlines that are too wide,
// repeated or inside another outline; then, with `merge_lanes`, groups the
// rest into lanes by overlapping x ranges and merges, per lane, the outlines
// nearest the reference's vertical centre into one hull while their rows
// span no more than the reference height. Lanes come left to right.
std::vector<Contour> retain_most_relevant_contours(std::vector<Contour> contours, const Region& reference,
                                                   RetainOptions options);

}  // namespace kst::contour_utils
