/*
 * ClusterX groups outlines by horizontal extent. add takes an outline whose x range reaches the
 * cluster's range, and widens the range to cover it. Otherwise it hands the outline back unchanged
 * as the error. An empty cluster takes the first outline's range.
 */
#include "image_processing/cluster_x.h"

#include <gtest/gtest.h>

namespace kst {
namespace {

// Three points give the outline the wanted min and max x. Its y extent is irrelevant here.
Contour spanning(std::uint32_t min_x, std::uint32_t max_x) {
    return Contour{{{min_x, 0}, {max_x, 0}, {max_x, 5}}, std::nullopt, BorderKind::Outer};
}

TEST(ClusterX, AnEmptyClusterTakesAnyOutline) {
    ClusterX cluster;
    EXPECT_TRUE(cluster.add(spanning(40, 60)).has_value());
    EXPECT_EQ(cluster.min_x, 40u);
    EXPECT_EQ(cluster.max_x, 60u);
    EXPECT_EQ(cluster.contours.size(), 1u);
}

TEST(ClusterX, TakesOutlinesThatReachItsRangeAndWidensIt) {
    struct Case {
        const char* name;
        std::uint32_t min_x, max_x;
        bool accepted;
        std::uint32_t range_min, range_max;
    };
    // The cluster starts at 10..20. An outline from 20..30 shares x = 20, so it is taken and the
    // range becomes 10..30. An outline from 21..30 leaves a one-pixel gap and is refused.
    for (const Case& c : {Case{"inside", 12, 18, true, 10, 20}, Case{"touching the right end", 20, 30, true, 10, 30},
                          Case{"one pixel beyond", 21, 30, false, 10, 20}}) {
        ClusterX cluster;
        ASSERT_TRUE(cluster.add(spanning(10, 20)).has_value());
        const Contour offered = spanning(c.min_x, c.max_x);
        const auto added = cluster.add(offered);
        EXPECT_EQ(added.has_value(), c.accepted) << c.name;
        if (!added) {
            EXPECT_EQ(added.error(), offered) << c.name << ": a refused outline comes back unchanged";
        }
        EXPECT_EQ(cluster.min_x, c.range_min) << c.name;
        EXPECT_EQ(cluster.max_x, c.range_max) << c.name;
        EXPECT_EQ(cluster.contours.size(), c.accepted ? 2u : 1u) << c.name;
    }
}

}  // namespace
}  // namespace kst
