#include "image_processing/contour_utils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "image_processing/cluster_x.h"
#include "image_processing/polygon.h"

// The hull and the selection are written here: their exact vertex order,
// collinear rule and selection steps decide which bands the program reports,
// and no library gives them in this form.

namespace kst {
namespace {

__extension__ using Wide = __int128;  // holds the cross product of any two 32-bit coordinate differences

// The turn from a -> b to a -> p: positive when p lies left of a -> b with y
// pointing up (clockwise on the image).
Wide cross(const PixelPoint& a, const PixelPoint& b, const PixelPoint& p) {
    const auto d = [](std::uint32_t to, std::uint32_t from) { return static_cast<Wide>(to) - static_cast<Wide>(from); };
    return d(b.x, a.x) * d(p.y, a.y) - d(b.y, a.y) * d(p.x, a.x);
}

// Appends `p` to a monotone chain, first removing the points that `p` would
// turn into a non-convex (or straight) corner.
template <typename Convex>
void push_convex(std::vector<PixelPoint>& chain, const PixelPoint& p, Convex convex) {
    while (chain.size() >= 2 && !convex(cross(chain[chain.size() - 2], chain.back(), p))) chain.pop_back();
    chain.push_back(p);
}

}  // namespace

void HullBuilder::add(const PixelPoint& p) {
    if (!clockwise_.empty() && clockwise_.back() == p) return;
    push_convex(clockwise_, p, [](Wide turn) { return turn > 0; });
    push_convex(counterclockwise_, p, [](Wide turn) { return turn < 0; });
}

std::vector<PixelPoint> HullBuilder::vertices() const {
    // One chain runs from the first point to the last, the other (reversed)
    // back again; each leaves out its end point, which the other holds.
    std::vector<PixelPoint> hull = clockwise_;
    if (hull.size() < 2) return hull;
    hull.pop_back();
    hull.insert(hull.end(), counterclockwise_.rbegin(), counterclockwise_.rend() - 1);
    // Both chains keep only clockwise turns of the closed outline whatever the
    // sweep order, so only the start differs between orders: the smallest point.
    std::ranges::rotate(hull, std::ranges::min_element(hull));
    return hull;
}

}  // namespace kst

namespace kst::contour_utils {

ContourBounds contour_bounds(const Contour& contour) {
    if (contour.points.empty()) return {};
    ContourBounds b{contour.points[0].x, contour.points[0].x, contour.points[0].y, contour.points[0].y};
    for (const PixelPoint& p : contour.points) {
        b.min_x = std::min(b.min_x, p.x);
        b.max_x = std::max(b.max_x, p.x);
        b.min_y = std::min(b.min_y, p.y);
        b.max_y = std::max(b.max_y, p.y);
    }
    return b;
}

std::vector<PixelPoint> convex_hull(std::span<const PixelPoint> points) {
    std::vector<PixelPoint> sorted(points.begin(), points.end());
    if (sorted.size() < 2) return sorted;
    std::ranges::sort(sorted);
    HullBuilder hull;
    for (const PixelPoint& p : sorted) hull.add(p);
    return hull.vertices();
}

Contour pts_to_contour(std::span<const PixelPoint> points) {
    return Contour{convex_hull(points), std::nullopt, BorderKind::Outer};
}

namespace {

// The reference width times the factor in 32-bit reals, truncated to an
// unsigned 32-bit count; negative or not-a-number products give 0 and
// products beyond the range its largest value.
std::uint32_t max_width(std::uint32_t reference_width, float factor) {
    const float product = static_cast<float>(reference_width) * factor;
    if (!(product > 0.0f)) return 0;
    if (product >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(product);
}

// Marks the outlines to drop: too wide, repeated, or inside another outline.
// Every outline i is compared with the candidates j, in order; the input is
// sorted by smallest x, so the first candidate starting right of i ends the
// comparisons for i.
std::vector<bool> mark_irrelevant(const std::vector<Contour>& contours, const std::vector<ContourBounds>& bounds,
                                  std::uint32_t max_w, RetainOptions options) {
    std::vector<bool> marked(contours.size(), false);
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (marked[i]) continue;
        const ContourBounds& a = bounds[i];
        for (std::size_t j = 0; j < contours.size(); ++j) {
            if (j == i || marked[j]) continue;
            const ContourBounds& b = bounds[j];
            if (options.remove_wide && b.width() > max_w) marked[j] = true;
            if (b.max_x < a.min_x) continue;
            if (a.max_x < b.min_x) break;
            if (marked[j]) continue;  // the remaining tests could only mark it again
            if (contours[i].points == contours[j].points ||
                (options.remove_contained && Polygon::contains(contours[i], contours[j]))) {
                marked[j] = true;
            }
        }
    }
    return marked;
}

// Groups outlines sorted by smallest x into lanes of overlapping x ranges.
std::vector<ClusterX> cluster_lanes(std::vector<Contour> contours) {
    std::vector<ClusterX> clusters;
    ClusterX current;
    for (Contour& contour : contours) {
        auto added = current.add(std::move(contour));
        if (added) continue;
        clusters.push_back(std::move(current));
        current = ClusterX{};
        (void)current.add(std::move(added.error()));  // an empty cluster always accepts
    }
    if (!current.contours.empty()) clusters.push_back(std::move(current));
    return clusters;
}

// One outline for a lane: the hull of the outlines nearest the centre line,
// taken while their rows, with the centre line, span no more than `height`.
Contour merge_lane(ClusterX lane, std::uint32_t centre, std::uint32_t height) {
    struct Candidate {
        std::int64_t distance;  // of the top row from the centre line
        ContourBounds bounds;
        Contour* contour;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(lane.contours.size());
    for (Contour& c : lane.contours) {
        const ContourBounds b = contour_bounds(c);
        candidates.push_back({std::abs(std::int64_t{b.min_y} - std::int64_t{centre}), b, &c});
    }
    std::ranges::stable_sort(candidates, {}, &Candidate::distance);

    std::vector<PixelPoint> merged;
    std::uint32_t lo = centre;
    std::uint32_t hi = centre;
    for (const Candidate& c : candidates) {
        lo = std::min(lo, c.bounds.min_y);
        hi = std::max(hi, c.bounds.max_y);
        if (hi - lo > height) {
            if (merged.empty()) merged = std::move(c.contour->points);
            break;
        }
        merged.insert(merged.end(), c.contour->points.begin(), c.contour->points.end());
    }
    return pts_to_contour(merged);
}

}  // namespace

std::vector<Contour> retain_most_relevant_contours(std::vector<Contour> contours, const Region& reference,
                                                   RetainOptions options) {
    std::vector<ContourBounds> bounds;
    bounds.reserve(contours.size());
    for (const Contour& c : contours) bounds.push_back(contour_bounds(c));
    const std::vector<bool> marked =
        mark_irrelevant(contours, bounds, max_width(reference.width, options.max_width_factor), options);

    std::vector<Contour> kept;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        if (!marked[i]) kept.push_back(std::move(contours[i]));
    }
    if (!options.merge_lanes) return kept;

    const std::uint32_t centre = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{reference.y} + reference.height / 2, std::numeric_limits<std::uint32_t>::max()));
    std::vector<Contour> lanes;
    for (ClusterX& lane : cluster_lanes(std::move(kept))) {
        lanes.push_back(merge_lane(std::move(lane), centre, reference.height));
    }
    return lanes;
}

}  // namespace kst::contour_utils
