#include "image_processing/polygon.h"

#include <vector>

#include <gtest/gtest.h>

namespace kst {
namespace {

Contour outline(std::vector<PixelPoint> points) { return Contour{std::move(points), std::nullopt, BorderKind::Outer}; }

TEST(PolygonContains, CrossingRuleOnASquare) {
    const Contour square = outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        const char* name;
        std::vector<PixelPoint> inner;
        bool contained;
    };
    const std::vector<Case> cases = {
        {"inside, on the left and on the top side", {{5, 5}, {0, 5}, {5, 0}}, true},
        {"a point on the right side", {{5, 5}, {0, 5}, {10, 5}}, false},
        {"a point on the bottom side", {{5, 5}, {0, 5}, {5, 10}}, false},
        {"a point outside", {{5, 5}, {1, 1}, {11, 5}}, false},
        {"the same points", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"two points inside", {{5, 5}, {6, 6}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Polygon::contains(square, outline(c.inner)), c.contained) << c.name;
}

TEST(PolygonContains, OutlinesOfFewerThanThreePointsContainNothing) {
    const Contour line = outline({{0, 0}, {10, 10}});
    const Contour inside_line = outline({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_FALSE(Polygon::contains(line, inside_line));
    EXPECT_FALSE(Polygon::contains(outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), line));
}

TEST(PolygonContains, EdgeCrossingsTruncateTowardsZero) {
    // The left edge of this triangle crosses row 5 at x 5/3. Walked from
    // (0,0) it gives 0 + 15/9 = 1; walked from (3,9) it gives 3 + 12/-9 = 2.
    // So (1, 5) is left of the edge in one vertex order and on it in the other.
    const std::vector<PixelPoint> inner = {{4, 6}, {6, 7}, {1, 5}};
    EXPECT_TRUE(Polygon::contains(outline({{0, 0}, {9, 9}, {3, 9}}), outline(inner)));
    EXPECT_FALSE(Polygon::contains(outline({{0, 0}, {3, 9}, {9, 9}}), outline(inner)));
}

}  // namespace
}  // namespace kst
