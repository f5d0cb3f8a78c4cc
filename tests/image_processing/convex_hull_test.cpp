/*
 * Checks convex_hull against a brute-force hull on random point sets and on fixed edge cases.
 * Checks that HullBuilder, fed points in row-major order, gives the same vertex list. Checks that
 * pts_to_contour wraps that hull. Expected hulls start at the smallest point in the points' own
 * ordering, drop repeats and points lying on sides, and reduce collinear sets to their two ends.
 */
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "image_processing/contour_utils.h"

namespace kst::contour_utils {
namespace {

using Points = std::vector<PixelPoint>;

// Sign of the cross product of a→b and a→p, computed in 64 bits. It is zero when p is on the line
// through a and b, and its sign tells the two sides apart.
std::int64_t turn(const PixelPoint& a, const PixelPoint& b, const PixelPoint& p) {
    return (std::int64_t{b.x} - a.x) * (std::int64_t{p.y} - a.y) - (std::int64_t{b.y} - a.y) * (std::int64_t{p.x} - a.x);
}

// The hull found edge by edge: a -> b is a hull edge when no point lies on
// its right and the points on its line lie between a and b. The cycle starts
// at the smallest point and follows the edges.
Points brute_force_hull(Points points) {
    std::ranges::sort(points);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 2) return points;
    const auto between = [](const PixelPoint& a, const PixelPoint& b, const PixelPoint& p) {
        return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
               p.y <= std::max(a.y, b.y);
    };
    // When every point lies on the line through the sorted extremes, only those two ends form the
    // hull.
    const bool collinear = std::ranges::all_of(points, [&](const PixelPoint& p) { return turn(points.front(), points.back(), p) == 0; });
    if (collinear) return {points.front(), points.back()};
    Points hull = {points.front()};
    for (;;) {
        const PixelPoint a = hull.back();
        const auto next = std::ranges::find_if(points, [&](const PixelPoint& b) {
            if (b == a) return false;
            return std::ranges::all_of(points, [&](const PixelPoint& p) {
                const std::int64_t t = turn(a, b, p);
                // A collinear point counts only if it lies between a and b. So b must be the
                // farthest point along that line, and middle points on a side are skipped.
                return t > 0 || (t == 0 && between(a, b, p));
            });
        });
        // The walk stops when it gets back to the first vertex, or when no candidate edge exists.
        if (next == points.end() || *next == hull.front()) break;
        hull.push_back(*next);
    }
    return hull;
}

TEST(ConvexHull, MatchesABruteForceHullOnRandomPointSets) {
    std::mt19937 rng(3);
    for (int round = 0; round < 500; ++round) {
        // Small coordinate ranges give many repeats and collinear points.
        const std::uint32_t range = 1 + rng() % (round % 2 ? 6 : 1000);
        Points points(rng() % 25);
        for (PixelPoint& p : points) p = {static_cast<std::uint32_t>(rng() % range), static_cast<std::uint32_t>(rng() % range)};
        const Points expected = brute_force_hull(points);
        EXPECT_EQ(convex_hull(points), expected) << "round " << round;

        Points row_major = points;
        // Sorting by (y, x) gives the row-major order HullBuilder is fed in.
        std::ranges::sort(row_major, [](const PixelPoint& a, const PixelPoint& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
        HullBuilder builder;
        for (const PixelPoint& p : row_major) builder.add(p);
        EXPECT_EQ(builder.vertices(), expected) << "round " << round << ", points in row-major order";
    }
}

TEST(ConvexHull, EdgeCases) {
    struct Case {
        const char* name;
        Points points;
        Points hull;
    };
    // The cases cover empty and single-point input, repeats, collinear sets on rising and falling
    // lines, side points, and coordinates up to 4294967295.
    const std::vector<Case> cases = {
        {"no points", {}, {}},
        {"one point", {{4, 2}}, {{4, 2}}},
        {"one point repeated", {{4, 2}, {4, 2}, {4, 2}}, {{4, 2}}},
        {"square corners in any order with repeats",
         {{10, 10}, {0, 10}, {10, 0}, {0, 0}, {10, 10}, {0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"three collinear points keep the ends", {{5, 5}, {0, 0}, {10, 10}}, {{0, 0}, {10, 10}}},
        {"collinear points on a falling line", {{2, 0}, {1, 1}, {0, 2}}, {{0, 2}, {2, 0}}},
        {"points on the sides are dropped", {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {4, 4}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"far coordinates do not overflow", {{0, 0}, {4294967295u, 0}, {4294967295u, 4294967295u}, {0, 4294967295u}, {1, 2}},
         {{0, 0}, {4294967295u, 0}, {4294967295u, 4294967295u}, {0, 4294967295u}}},
    };
    for (const Case& c : cases) EXPECT_EQ(convex_hull(c.points), c.hull) << c.name;
}

TEST(PtsToContour, IsTheHullWithoutParentOfTheOuterKind) {
    // (1,1), (2,1) and (3,1) lie on one line, so (2,1) is dropped. The hull starts at (1,1).
    const Contour contour = pts_to_contour(Points{{3, 1}, {1, 1}, {2, 1}, {2, 4}});
    EXPECT_EQ(contour.points, (Points{{1, 1}, {3, 1}, {2, 4}}));
    EXPECT_FALSE(contour.parent.has_value());
    EXPECT_EQ(contour.border_kind, BorderKind::Outer);
}

}  // namespace
}  // namespace kst::contour_utils
