/*
 * Compares ImageProcessor::extract_bands_from_binary with a reference. The reference flood-fills
 * the binary image and keeps groups of at least 6 pixels. It turns each group into an outline
 * through pts_to_contour. Both sides are sorted by points before comparing, since the finder's
 * order is arbitrary.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "image_processing/contour_utils.h"
#include "image_processing/image_processor.h"
#include "platform/image/component_reference.h"

namespace kst {
namespace {

// The outlines sorted by their points: the finder's order is arbitrary.
std::vector<Contour> sorted(std::vector<Contour> contours) {
    std::ranges::sort(contours, {}, &Contour::points);
    return contours;
}

// Every pixel of every flood-filled group of 6 or more, through the hull.
std::vector<Contour> reference_bands(const GrayImage& image) {
    // Label 0 marks background. Every other label names one connected group.
    const std::vector<std::uint32_t> labels = test::flood_fill_labels(image);
    std::map<std::uint32_t, std::vector<PixelPoint>> groups;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t label = labels[std::size_t{y} * image.width + x];
            if (label != 0) groups[label].push_back({x, y});
        }
    }
    std::vector<Contour> bands;
    for (const auto& [label, points] : groups) {
        // Groups of 5 or fewer pixels are dropped as specks.
        if (points.size() >= 6) bands.push_back(contour_utils::pts_to_contour(points));
    }
    return sorted(std::move(bands));
}

GrayImage binary_with(std::uint32_t w, std::uint32_t h, const std::vector<PixelPoint>& on) {
    std::vector<std::uint8_t> bytes(std::size_t{w} * h, 0);
    // Foreground pixels are 255 and all others stay 0.
    for (const PixelPoint& p : on) bytes[std::size_t{p.y} * w + p.x] = 255;
    return GrayImage::make(w, h, std::move(bytes));
}

TEST(ExtractBandsFromBinary, MatchesTheHullsOfFloodFilledGroups) {
    for (const auto& [name, image] : test::component_test_images()) {
        // Each named image from component_test_images is checked against its reference.
        EXPECT_EQ(sorted(ImageProcessor::extract_bands_from_binary(image)), reference_bands(image)) << name;
    }
}

TEST(ExtractBandsFromBinary, SmallGroupsAndEmptyImages) {
    struct Case {
        const char* name;
        GrayImage image;
        std::vector<std::vector<PixelPoint>> outlines;
    };
    // The 5 and 6 pixel cases pin the size threshold. The straight row shows that a collinear band
    // keeps only its two ends. The diagonal chain shows that corner-touching pixels join one
    // group.
    const std::vector<Case> cases = {
        {"no pixels", GrayImage{}, {}},
        {"height 0", GrayImage::make(4, 0, {}), {}},
        {"all background", binary_with(8, 8, {}), {}},
        {"5 pixels are a speck", binary_with(8, 8, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}), {}},
        {"6 pixels are a band", binary_with(8, 8, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}}), {{{1, 1}, {5, 1}, {5, 2}}}},
        {"a row of 6 keeps its two ends", binary_with(20, 6, {{10, 4}, {11, 4}, {12, 4}, {13, 4}, {14, 4}, {15, 4}}),
         {{{10, 4}, {15, 4}}}},
        {"pixels touching at corners form one group",
         binary_with(8, 8, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {3, 5}}),
         {{{0, 0}, {4, 4}, {3, 5}}}},
    };
    for (const Case& c : cases) {
        std::vector<Contour> expected;
        // Expected outlines are of the outer kind and have no parent, as pts_to_contour makes
        // them.
        for (const auto& points : c.outlines) expected.push_back(Contour{points, std::nullopt, BorderKind::Outer});
        EXPECT_EQ(sorted(ImageProcessor::extract_bands_from_binary(c.image)), sorted(expected)) << c.name;
    }
}

}  // namespace
}  // namespace kst
