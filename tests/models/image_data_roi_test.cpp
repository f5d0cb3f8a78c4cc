/*
 * Tests the region geometry of ImageData on images made by decoded_image. add_region and
 * add_regions turn regions into lanes ordered by x, sized like the first lane's region; sort_roi
 * moves one region to its place by x; and update_roi_width and update_roi_height resize the region
 * of every lane about its centre, inside the image. The first region added sets the reference
 * size, and later ones take that size about their own centre. A region that does not fit in the
 * decoded image is dropped with a warning, as is any region when no pixels are decoded. Width and
 * height share one table of cases, and each resize flips an odd-size toggle that picks which side
 * gets the odd pixel.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/image_data.h"
#include "platform/log/capture.h"
#include "support/decoded_images.h"

namespace kst {
namespace {

using test::decoded_image;
using test::lane_with;
using test::roi;

// Log target that the warnings and debug lines below are matched against.
constexpr std::string_view kTarget = "kst_common::models::image_data";

// Position and size alone, with defaulted equality. One expectation then checks the rectangle
// while leaving out the id and intensity that a Region also carries.
struct Rect {
    std::uint32_t x, y, width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

Rect rect_of(const Region& r) { return {r.x, r.y, r.width, r.height}; }

// The ROI x of every lane; -1 for a lane without ROI.
std::vector<long> lane_xs(const ImageData& image) {
    std::vector<long> xs;
    // long is used so that -1 can sit beside any uint32_t x without wrapping.
    for (const Lane& lane : image.lanes) xs.push_back(lane.roi ? long{lane.roi->x} : -1);
    return xs;
}

// The first region is stored exactly as given, id and intensity included, and its lane gets the
// default control flag, settings and threshold.
TEST(AddRegion, FirstRoiBecomesLaneZeroUnchangedWithLaneDefaults) {
    ImageData image = decoded_image(100, 50);
    Region first = roi(10, 5, 30, 20);
    first.intensity = Intensity{1, 2, 3, 4.0, {}, {}};
    image.add_region(first);
    ASSERT_EQ(image.lanes.size(), 1u);
    EXPECT_EQ(image.lanes[0].roi, first) << "same id, rectangle and intensity";
    EXPECT_EQ(image.lanes[0].is_control, false);
    EXPECT_EQ(image.lanes[0].settings, LaneSettings{});
    EXPECT_EQ(image.lanes[0].background_threshold, 0u);
}

TEST(AddRegion, LaterRoisTakeTheReferenceSizeAboutTheirCentre) {
    struct Case {
        Rect added;
        Rect expected;
    };
    // The reference is 30 x 20 at (0, 10).
    const Case cases[] = {
        {{50, 10, 20, 20}, {45, 10, 30, 20}},  // narrower: x moves left by 5
        {{3, 10, 20, 20}, {0, 10, 30, 20}},    // but not below 0
        {{50, 10, 41, 20}, {55, 10, 30, 20}},  // wider: x moves right by floor(11 / 2)
        {{50, 12, 30, 15}, {50, 10, 30, 20}},  // shorter: y moves up by floor(5 / 2)
        {{50, 1, 30, 15}, {50, 0, 30, 20}},
        {{50, 10, 30, 27}, {50, 13, 30, 20}},  // taller: y moves down by 3
    };
    // Each case starts from a fresh image with the reference added first, so the second region is
    // fitted to 30 x 20. A 20-wide region at x 50 is 10 narrower, so its x moves left by 10 / 2 =
    // 5 to 45. A 41-wide one is 11 wider, so its x moves right by floor(11 / 2) = 5 to 55.
    for (const Case& c : cases) {
        ImageData image = decoded_image(100, 50);
        image.add_region(roi(0, 10, 30, 20));
        image.add_region(roi(c.added.x, c.added.y, c.added.width, c.added.height));
        ASSERT_EQ(image.lanes.size(), 2u) << c.added.x << "," << c.added.y;
        EXPECT_EQ(rect_of(*image.lanes[1].roi), c.expected) << c.added.x << "," << c.added.y;
    }
}

TEST(AddRegion, RoiEndingOnTheImageEdgeIsAddedOnePastIsDropped) {
    // On a 100 x 50 image, a 30 x 20 region at (70, 30) ends at x 100 and y 50, exactly on the
    // edges, so it fits. Starting at x 71 or y 31 ends one pixel past and is refused.
    ImageData image = decoded_image(100, 50);
    image.add_region(roi(0, 0, 30, 20));
    image.add_region(roi(70, 30, 30, 20));  // right and bottom edges exactly on the image's
    EXPECT_EQ(image.lanes.size(), 2u);

    log::Capture capture;
    // A copy taken before the refused adds; equality afterwards proves that neither add changed
    // any lane.
    const ImageData before = image;
    Region past = roi(71, 0, 30, 20);
    image.add_region(past);
    Region past_bottom = roi(0, 31, 30, 20);
    image.add_region(past_bottom);
    EXPECT_EQ(image, before);
    EXPECT_TRUE(capture.contains(log::Level::warn, kTarget,
                                 "ROI is out of bounds. ROI: " + to_log_text(past) + " Image Dimension: (100, 50)"));
    EXPECT_TRUE(capture.contains(log::Level::warn, kTarget,
                                 "ROI is out of bounds. ROI: " + to_log_text(past_bottom) +
                                     " Image Dimension: (100, 50)"));
}

TEST(AddRegion, HugeCoordinatesDoNotWrapIntoTheImage) {
    ImageData image = decoded_image(100, 50);
    // Here x + width is 4294967300, which would wrap to 4 in 32 bits and land inside the image.
    // The region must still be refused, leaving no lanes.
    image.add_region(roi(4294967290u, 0, 10, 10));
    EXPECT_TRUE(image.lanes.empty());
}

TEST(AddRegion, WithoutDecodedPixelsTheRoiIsDropped) {
    // A default ImageData has no decoded pixels, so there are no dimensions to check a region
    // against.
    ImageData image;
    log::Capture capture;
    image.add_region(roi(0, 0, 5, 5));
    EXPECT_TRUE(image.lanes.empty());
    EXPECT_TRUE(capture.contains(log::Level::warn, kTarget, "Image dimensions are not set. Dropping region."));
}

// Lane attributes belong to the lane's position, not to its region. Adding x 20 shifts the regions
// one lane right, but lane 0 keeps is_control and threshold 9, lane 1 keeps its settings, and only
// the new third lane gets defaults.
TEST(AddRegion, SmallestXTakesLaneZeroAndLaneSettingsStayWithThePosition) {
    ImageData image = decoded_image(200, 50);
    image.add_region(roi(50, 0, 10, 10));
    image.add_region(roi(80, 0, 10, 10));
    image.lanes[0].is_control = true;
    image.lanes[0].background_threshold = 9;
    image.lanes[1].settings.background_detection_method = BackgroundDetectionMethod::None;

    image.add_region(roi(20, 0, 10, 10));
    EXPECT_EQ(lane_xs(image), (std::vector<long>{20, 50, 80}));
    EXPECT_TRUE(image.lanes[0].is_control);
    EXPECT_EQ(image.lanes[0].background_threshold, 9u);
    EXPECT_EQ(image.lanes[1].settings.background_detection_method, BackgroundDetectionMethod::None);
    EXPECT_EQ(image.lanes[2].settings, LaneSettings{});
}

TEST(AddRegion, LanesWithoutRoiAreClosedUpOrKeptEmptyAtTheEnd) {
    // [A, none, B] + C gives [A, B, C].
    ImageData image = decoded_image(200, 50);
    // Three lanes at x 10, 40 and 70; resetting lane 1's region leaves a gap in the middle.
    image.add_regions({roi(10, 0, 10, 10), roi(40, 0, 10, 10), roi(70, 0, 10, 10)});
    image.lanes[1].roi.reset();
    // The regions present are packed into the lanes from the front, so the gap closes and x 100
    // takes the third lane.
    image.add_region(roi(100, 0, 10, 10));
    EXPECT_EQ(lane_xs(image), (std::vector<long>{10, 70, 100}));

    // [A, none, none] + B gives [A, B, none]; the third lane keeps its settings.
    image.lanes[1].roi.reset();
    image.lanes[2].roi.reset();
    image.lanes[2].is_control = true;
    image.lanes[2].settings.is_open = false;
    image.add_region(roi(120, 0, 10, 10));
    EXPECT_EQ(lane_xs(image), (std::vector<long>{10, 120, -1}));
    EXPECT_TRUE(image.lanes[2].is_control);
    EXPECT_FALSE(image.lanes[2].settings.is_open);
}

// b and c share x 40. The one added first keeps the lower lane, so ties stay in insertion order.
TEST(AddRegion, EqualXKeepsInsertionOrder) {
    ImageData image = decoded_image(200, 50);
    Region a = roi(10, 0, 10, 10);
    Region b = roi(40, 0, 10, 10);
    Region c = roi(40, 20, 10, 10);
    image.add_regions({a, b, c});
    ASSERT_EQ(image.lanes.size(), 3u);
    EXPECT_EQ(image.lanes[1].roi->id, b.id);
    EXPECT_EQ(image.lanes[2].roi->id, c.id);
}

TEST(AddRegions, ReferenceFirstThenRecentredAndOrderedByX) {
    ImageData image = decoded_image(300, 100);
    // The first region, at x 100, is the 20 x 30 reference even though it ends up in lane 1 after
    // sorting. The 20 x 40 region at (10, 35) loses 10 in height, moving y down 5 to 40. The
    // 10-wide one at x 200 gains 10 in width, moving x left 5 to 195.
    image.add_regions({roi(100, 40, 20, 30), roi(200, 40, 10, 30), roi(10, 35, 20, 40), roi(150, 40, 20, 30)});
    ASSERT_EQ(image.lanes.size(), 4u);
    EXPECT_EQ(rect_of(*image.lanes[0].roi), (Rect{10, 40, 20, 30}));
    EXPECT_EQ(rect_of(*image.lanes[1].roi), (Rect{100, 40, 20, 30}));
    EXPECT_EQ(rect_of(*image.lanes[2].roi), (Rect{150, 40, 20, 30}));
    EXPECT_EQ(rect_of(*image.lanes[3].roi), (Rect{195, 40, 20, 30}));
}

TEST(SortRoi, MovesOneRoiToItsPlaceByX) {
    struct Case {
        std::vector<std::uint32_t> xs;
        std::size_t position;
        std::vector<std::uint32_t> expected;
    };
    // In each list, only the region at position is out of x order. With {10, 40, 20, 30} and
    // position 1, 40 moves back past 20 and 30. An empty list with position 0 gives back an empty
    // list.
    const Case cases[] = {
        {{10, 20, 30, 5}, 3, {5, 10, 20, 30}},
        {{10, 20, 30, 25}, 3, {10, 20, 25, 30}},
        {{10, 40, 20, 30}, 1, {10, 20, 30, 40}},  // towards the back
        {{10, 20, 30}, 1, {10, 20, 30}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<Region> rois;
        for (const std::uint32_t x : c.xs) rois.push_back(roi(x, 0, 1, 1));
        const std::vector<Region> sorted = ImageData::sort_roi(rois, c.position);
        std::vector<std::uint32_t> xs;
        for (const Region& r : sorted) xs.push_back(r.x);
        EXPECT_EQ(xs, c.expected);
    }
}

// One resize along an axis: the region's start and length, the odd toggle before the call, the
// requested length, and the start and length expected afterwards.
struct AxisCase {
    std::uint32_t start, length;
    bool toggle;
    std::uint32_t requested;
    std::uint32_t expected_start, expected_length;
};

// Width on an image 100 wide; the height runs the same cases on an image
// 100 high.
const AxisCase kAxisCases[] = {
    {40, 10, false, 15, 38, 15},  // left edge 2 out, right edge 3 out
    {40, 10, true, 15, 37, 15},
    {40, 15, false, 10, 42, 10},  // left edge 2 in, right edge 3 in
    {40, 15, true, 10, 43, 10},
    {1, 10, false, 20, 0, 20},
    {88, 10, false, 20, 80, 20},
    {40, 10, false, 250, 0, 100},
    {40, 10, false, 0, 45, 0},
    {40, 11, false, 0, 45, 0},
    {40, 11, true, 0, 46, 0},
    {40, 10, false, 10, 40, 10},
};

// With start 40, length 10 and a request of 15, 5 pixels are added. With the toggle off the left
// edge moves 2 out to 38; with it on, the left takes 3 and the start is 37. Regions pushed past an
// edge shift back inside: 88 grown to 20 starts at 80 and ends at 100. A request of 250 clamps to
// the whole axis, 0 and 100. A request of 0 collapses to the centre, 45 or, for length 11 with the
// toggle on, 46.
TEST(UpdateRoiSize, WidthExamples) {
    for (const AxisCase& c : kAxisCases) {
        ImageData image = decoded_image(100, 30);
        image.lanes.push_back(lane_with(roi(c.start, 5, c.length, 20)));
        image.odd_width_toggle = c.toggle;
        image.update_roi_width(c.requested);
        EXPECT_EQ(rect_of(*image.lanes[0].roi), (Rect{c.expected_start, 5, c.expected_length, 20}))
            << c.start << " " << c.length << " toggle " << c.toggle << " -> " << c.requested;
        // Each call flips only the toggle of its own axis, even when the length stays the same, as
        // in 10 to 10.
        EXPECT_EQ(image.odd_width_toggle, !c.toggle);
        EXPECT_EQ(image.odd_height_toggle, false);
    }
}

TEST(UpdateRoiSize, HeightExamples) {
    for (const AxisCase& c : kAxisCases) {
        // The same table on the y axis of a 30 x 100 image; x and width stay at 5 and 20.
        ImageData image = decoded_image(30, 100);
        image.lanes.push_back(lane_with(roi(5, c.start, 20, c.length)));
        image.odd_height_toggle = c.toggle;
        image.update_roi_height(c.requested);
        EXPECT_EQ(rect_of(*image.lanes[0].roi), (Rect{5, c.expected_start, 20, c.expected_length}))
            << c.start << " " << c.length << " toggle " << c.toggle << " -> " << c.requested;
        EXPECT_EQ(image.odd_height_toggle, !c.toggle);
        EXPECT_EQ(image.odd_width_toggle, false);
    }
}

TEST(UpdateRoiSize, RepeatedOnePixelStepsAlternateSidesForEveryLane) {
    ImageData image = decoded_image(100, 30);
    image.lanes.push_back(lane_with(roi(10, 0, 10, 5)));
    image.lanes.push_back(Lane{});
    image.lanes.push_back(lane_with(roi(50, 0, 10, 5)));
    const Region before = *image.lanes[0].roi;
    // The first step, 10 to 11, puts the pixel on the right while the toggle is off. The next, 11
    // to 12, puts it on the left now that the toggle is on. The lane without a region is skipped,
    // and ids are kept.
    image.update_roi_width(11);
    EXPECT_EQ(rect_of(*image.lanes[0].roi), (Rect{10, 0, 11, 5})) << "grows to the right first";
    EXPECT_EQ(rect_of(*image.lanes[2].roi), (Rect{50, 0, 11, 5}));
    image.update_roi_width(12);
    EXPECT_EQ(rect_of(*image.lanes[0].roi), (Rect{9, 0, 12, 5})) << "then to the left";
    EXPECT_EQ(rect_of(*image.lanes[2].roi), (Rect{49, 0, 12, 5}));
    EXPECT_FALSE(image.lanes[1].roi.has_value());
    EXPECT_EQ(image.lanes[0].roi->id, before.id);
}

TEST(UpdateRoiSize, WithoutLanesOrPixelsNothingChangesAndTheTogglesStay) {
    // With no lanes there is nothing to resize, and the toggles are not flipped.
    ImageData no_lanes = decoded_image(100, 30);
    no_lanes.update_roi_width(5);
    no_lanes.update_roi_height(5);
    EXPECT_FALSE(no_lanes.odd_width_toggle || no_lanes.odd_height_toggle);

    ImageData no_pixels;
    no_pixels.lanes.push_back(lane_with(roi(10, 10, 10, 10)));
    log::Capture capture;
    // With lanes but no pixels, the debug line is still written, but neither the region nor the
    // toggles change.
    no_pixels.update_roi_width(5);
    no_pixels.update_roi_height(6);
    EXPECT_FALSE(no_pixels.odd_width_toggle || no_pixels.odd_height_toggle);
    EXPECT_EQ(rect_of(*no_pixels.lanes[0].roi), (Rect{10, 10, 10, 10}));
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Updating ROI width to 5"));
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Updating ROI height to 6"));
}

TEST(UpdateRoiSize, KeepsTheMeasuredIntensity) {
    ImageData image = decoded_image(100, 30);
    Region measured = roi(10, 5, 10, 5);
    measured.intensity = Intensity{100, 10, 50, std::nullopt, {}, {}};
    image.lanes.push_back(lane_with(measured));
    // Resizing changes only the rectangle; the stored intensity is neither cleared nor recomputed.
    image.update_roi_height(7);
    EXPECT_EQ(image.lanes[0].roi->intensity, measured.intensity);
}

}  // namespace
}  // namespace kst
