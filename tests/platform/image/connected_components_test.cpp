/*
 * Checks label_connected_components on the shared test images against the flood-fill reference, by
 * painting the returned runs back into a per-pixel label image. One test compares the two
 * labellings as partitions. Another checks that runs come in raster order, are maximal, and number
 * components in order of first appearance. Two fixed cases pin the exact runs of a small image and
 * the empty result for images without pixels.
 */
#include "platform/image/connected_components.h"

#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/component_reference.h"

namespace kst {
namespace {

// Paints each run's component (1-based) into a label image.
std::vector<std::uint32_t> paint(const ConnectedComponents& components, std::uint32_t width, std::uint32_t height) {
    // Background stays 0, so each component number is shifted up by one to keep it apart from
    // background.
    std::vector<std::uint32_t> labels(std::size_t{width} * height, 0);
    for (const ComponentRun& r : components.runs) {
        for (std::uint32_t x = r.x_first; x <= r.x_last; ++x) {
            // A pixel covered by two runs is reported here, because the partition check below
            // would only see the later of the two writes.
            EXPECT_EQ(labels[std::size_t{r.y} * width + x], 0u) << "pixel " << x << "," << r.y << " in two runs";
            labels[std::size_t{r.y} * width + x] = r.component + 1;
        }
    }
    return labels;
}

TEST(ConnectedComponents, GroupsPixelsExactlyAsAFloodFill) {
    for (const auto& [name, image] : test::component_test_images()) {
        const ConnectedComponents components = label_connected_components(image);
        const std::vector<std::uint32_t> ours = paint(components, image.width, image.height);
        const std::vector<std::uint32_t> reference = test::flood_fill_labels(image);

        // The labellings must be the same partition: a one-to-one map between labels.
        std::map<std::uint32_t, std::uint32_t> to_reference;
        std::map<std::uint32_t, std::uint32_t> to_ours;
        // Two maps catch both ways the partitions can differ: one of our labels meeting two
        // reference labels (a merge), and one reference label meeting two of ours (a split).
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // Foreground and background must agree pixel for pixel before any label is compared.
            ASSERT_EQ(ours[i] == 0, reference[i] == 0) << name << ", pixel " << i;
            if (ours[i] == 0) continue;
            // try_emplace keeps the first pairing seen for a label, so a later pixel that pairs it
            // differently fails here.
            ASSERT_EQ(to_reference.try_emplace(ours[i], reference[i]).first->second, reference[i]) << name << ", pixel " << i;
            ASSERT_EQ(to_ours.try_emplace(reference[i], ours[i]).first->second, ours[i]) << name << ", pixel " << i;
        }
        // to_ours has one key per reference group, and that count must equal the reported count.
        EXPECT_EQ(to_ours.size(), components.component_count) << name;
    }
}

TEST(ConnectedComponents, RunsAreMaximalAndComponentsNumberedInRasterOrder) {
    for (const auto& [name, image] : test::component_test_images()) {
        const ConnectedComponents components = label_connected_components(image);
        std::uint32_t next_new = 0;
        const ComponentRun* previous = nullptr;
        for (const ComponentRun& r : components.runs) {
            if (previous != nullptr && previous->y == r.y) {
                // Runs in one row must go left to right without overlap.
                EXPECT_LT(previous->x_last, r.x_first) << name;
                // Touching runs in one row hold different values.
                if (previous->x_last + 1 == r.x_first) {
                    EXPECT_NE(image.at(previous->x_last, r.y), image.at(r.x_first, r.y)) << name;
                }
            } else if (previous != nullptr) {
                EXPECT_LT(previous->y, r.y) << name;
            }
            // A run's component is either one seen earlier or exactly the next unused number, so
            // components are numbered by their first run in output order. At the end, next_new is
            // the number of components.
            EXPECT_LE(r.component, next_new) << name;
            if (r.component == next_new) ++next_new;
            previous = &r;
        }
        EXPECT_EQ(next_new, components.component_count) << name;
    }
}

TEST(ConnectedComponents, NeighboursOfDifferentValuesAndCornerTouches) {
    // 1 1 0 2
    // 0 0 1 2
    // 3 0 0 0
    const GrayImage image = GrayImage::make(4, 3, {1, 1, 0, 2, 0, 0, 1, 2, 3, 0, 0, 0});
    // The 1 at (2, 1) touches the 1 at (1, 0) only at a corner, yet it joins component 0. The 2s
    // beside it differ in value and form component 1, and the lone 3 is component 2. Each expected
    // run reads row, first column, last column, component.
    const ConnectedComponents c = label_connected_components(image);
    ASSERT_EQ(c.component_count, 3u);
    const std::vector<ComponentRun> expected = {{0, 0, 1, 0}, {0, 3, 3, 1}, {1, 2, 2, 0}, {1, 3, 3, 1}, {2, 0, 0, 2}};
    EXPECT_EQ(c.runs, expected);
}

TEST(ConnectedComponents, EmptyImagesHaveNoComponents) {
    // A default image and images of zero width or zero height must all give no runs and no
    // components.
    for (const GrayImage& image : {GrayImage{}, GrayImage::make(0, 5, {}), GrayImage::make(5, 0, {})}) {
        const ConnectedComponents c = label_connected_components(image);
        EXPECT_TRUE(c.runs.empty());
        EXPECT_EQ(c.component_count, 0u);
    }
}

}  // namespace
}  // namespace kst
