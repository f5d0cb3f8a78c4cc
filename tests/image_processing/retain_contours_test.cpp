/*
 * Tests retain_most_relevant_contours, which filters a list of outlines against a reference
 * region. A first phase keeps list order and drops three kinds of outline: those wider than the
 * factor times the reference width, repeats of an earlier outline, and outlines that lie inside
 * another. When merging is on, outlines whose x ranges touch or overlap share a lane. Within a
 * lane, the outlines nearest the reference's centre line are merged while their combined vertical
 * span stays within the reference height.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "image_processing/contour_utils.h"

namespace kst::contour_utils {
namespace {

using Points = std::vector<PixelPoint>;

// An axis-aligned rectangle outline with corners (x0,y0) and (x1,y1), listed in corner order.
Contour rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    return pts_to_contour(Points{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A reference region at x 0. Its centre line is y plus half the height, so reference(100, 20, 40)
// has its centre at 120.
Region reference(std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    Region r;
    r.x = 0;
    r.y = y;
    r.width = width;
    r.height = height;
    return r;
}

// The fields are the width factor, containment removal, merging and wide removal; kFilterOnly is
// kAll with merging off.
constexpr RetainOptions kAll{1.5f, true, true, true};
constexpr RetainOptions kFilterOnly{1.5f, true, false, true};

TEST(RetainMostRelevantContours, EmptyAndSingleOutlines) {
    // An empty list gives an empty result, whatever the reference.
    EXPECT_TRUE(retain_most_relevant_contours({}, reference(0, 10, 10), kAll).empty());
    // No pair is compared in a list of one, so even a far too wide outline stays.
    const std::vector<Contour> single = {rect(0, 0, 500, 10)};
    EXPECT_EQ(retain_most_relevant_contours(single, reference(0, 10, 10), kAll), single);
    EXPECT_EQ(retain_most_relevant_contours(single, reference(0, 10, 10), kFilterOnly), single);
}

TEST(RetainMostRelevantContours, DropsOutlinesWiderThanTheFactorTimesTheReference) {
    struct Case {
        const char* name;
        std::uint32_t reference_width;
        float factor;
        std::uint32_t candidate_width;
        bool kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The width limit is the factor times the reference width, cut to a whole pixel. For example,
    // 100 × 1.5 = 150 keeps 150 and drops 151, while 101 × 1.5 = 151.5 keeps 151 and drops 152.
    for (const Case& c : {Case{"150 of at most 150", 100, 1.5f, 150, true}, Case{"151 of at most 150", 100, 1.5f, 151, false},
                          Case{"151 of at most 151", 101, 1.5f, 151, true}, Case{"152 of at most 151", 101, 1.5f, 152, false},
                          Case{"a negative factor allows 0", 100, -2.0f, 1, false},
                          Case{"a NaN factor allows 0", 100, nan, 1, false},
                          Case{"a huge factor allows everything", 100, 1e30f, 4000000000u, true}}) {
        // The candidate starts at x 10, so it neither overlaps nor contains the first outline;
        // only its width decides.
        const std::vector<Contour> input = {rect(0, 0, 5, 5), rect(10, 0, 10 + c.candidate_width, 5)};
        const auto kept = retain_most_relevant_contours(input, reference(0, c.reference_width, 10),
                                                        RetainOptions{c.factor, true, false, true});
        EXPECT_EQ(kept.size(), c.kept ? 2u : 1u) << c.name;
        // The first outline stays in every case, even when a negative or NaN factor makes its own
        // width of 5 too wide.
        EXPECT_EQ(kept.front(), input.front()) << c.name;
    }
}

TEST(RetainMostRelevantContours, DropsRepeatedAndContainedOutlines) {
    const Contour left = rect(0, 0, 5, 5);
    const Contour big = rect(10, 0, 40, 30);
    const Contour small = rect(15, 5, 20, 10);
    const Contour overlapping = rect(30, 20, 60, 40);  // overlaps big, not inside it
    struct Case {
        const char* name;
        std::vector<Contour> input;
        RetainOptions options;
        std::vector<Contour> kept;
    };
    // The later copy of a repeated outline is the one dropped. Containment needs the whole outline
    // inside: overlapping pokes out of big and stays.
    const std::vector<Case> cases = {
        {"the later of two equal outlines goes", {left, small, small}, kFilterOnly, {left, small}},
        {"an outline inside another goes", {left, big, small, overlapping}, kFilterOnly, {left, big, overlapping}},
        {"without remove_contained it stays", {left, big, small}, RetainOptions{1.5f, false, false, true}, {left, big, small}},
        // The reference is 20 wide, so big (30) is marked too wide while left
        // is compared, before its own turn: it removes nothing.
        {"a container marked before its turn removes nothing",
         {left, big, small},
         RetainOptions{1.0f, true, false, true},
         {left, small}},
        {"without remove_wide the wide container stays and removes", {left, big, small}, RetainOptions{1.0f, true, false, false}, {left, big}},
    };
    for (const Case& c : cases) {
        // The reference is 20 wide and 30 tall at the top, so a factor of 1.0 gives a width limit
        // of 20.
        EXPECT_EQ(retain_most_relevant_contours(c.input, reference(0, 20, 30), c.options), c.kept) << c.name;
    }
}

TEST(RetainMostRelevantContours, OutlinesWhoseRangesTouchShareALane) {
    const Contour a = rect(0, 100, 10, 110);
    // a spans x 0..10. A second outline starting at 10 touches that range and shares its lane,
    // giving one result; starting at 11 gives two lanes and two results.
    for (const auto& [second_min_x, lanes] : {std::pair{10u, 1u}, std::pair{11u, 2u}}) {
        const Contour b = rect(second_min_x, 105, second_min_x + 10, 115);
        EXPECT_EQ(retain_most_relevant_contours({a, b}, reference(100, 100, 40), kAll).size(), lanes)
            << "second starts at " << second_min_x;
    }
}

TEST(RetainMostRelevantContours, MergesTheOutlinesNearestTheCentreWhileTheySpanTheReferenceHeight) {
    // Centre line 120. o2 (key 5) spans 120..150 = 30, o1 (key 10) widens to
    // 110..150 = 40, not more than 40; o3 (key 60) would make 60..150.
    const Contour o1 = rect(10, 110, 20, 130);
    const Contour o2 = rect(12, 125, 22, 150);
    const Contour o3 = rect(11, 60, 21, 80);
    // The input order is o1, o3, o2, but the merged outline lists o2's points first, then o1's. o3
    // is not merged and does not appear in the result.
    const auto lanes = retain_most_relevant_contours({o1, o3, o2}, reference(100, 20, 40), kAll);
    Points merged = o2.points;
    merged.insert(merged.end(), o1.points.begin(), o1.points.end());
    EXPECT_EQ(lanes, std::vector<Contour>{pts_to_contour(merged)});
}

TEST(RetainMostRelevantContours, ANearestOutlineTallerThanTheReferenceStandsAlone) {
    // Centre line 120: tall (key 1) with the centre spans 119..200, more than 40.
    const Contour tall = rect(10, 119, 20, 200);
    const Contour near = rect(12, 130, 18, 135);
    // The nearest outline alone already spans more than the reference height. It comes back
    // unmerged, and near is not in the result.
    EXPECT_EQ(retain_most_relevant_contours({tall, near}, reference(100, 20, 40), kAll), std::vector<Contour>{tall});
}

TEST(RetainMostRelevantContours, WithoutMergingThePhaseOneListIsTheResult) {
    const std::vector<Contour> input = {rect(0, 0, 5, 5), rect(2, 50, 7, 55), rect(20, 0, 25, 5)};
    // With merging off, the phase-one list is returned unchanged.
    EXPECT_EQ(retain_most_relevant_contours(input, reference(0, 20, 10), kFilterOnly), input);
    // With merging on, the outlines at x 0..5 and 2..7 overlap and share a lane, and the one at
    // 20..25 has its own. That gives 2 results.
    EXPECT_EQ(retain_most_relevant_contours(input, reference(0, 20, 10), kAll).size(), 2u);
}

}  // namespace
}  // namespace kst::contour_utils
