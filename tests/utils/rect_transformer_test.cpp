/*
 * Tests RectTransformer, which converts between rectangles in screen points and image pixel
 * Regions, given the image's screen rectangle and the number of points per pixel. to_image_frame
 * turns a screen rectangle into a Region and returns nothing when the rectangle is not inside the
 * image's screen rectangle, logging a warning. to_screen goes the other way, and dragged moves an
 * existing Region by an outline's movement. The tests check truncation, saturation, round trips at
 * realistic placements, drag rounding, id handling and the warning text.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/log/capture.h"
#include "support/decoded_images.h"
#include "utils/rect_transformer.h"

namespace kst {
namespace {

// A NaN coordinate must fail the containment test, so such a rectangle is dropped.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The expected result wherever a converted pixel value exceeds the 32-bit range, including
// division by a scale of 0.
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Expected pixel values, compared field by field with the returned Region.
struct Pixels {
    std::uint32_t x, y, width, height;
};

TEST(RectTransformer, ConvertsScreenRectanglesInsideTheImageToTruncatedPixels) {
    struct Case {
        const char* what;
        RectTransformer transformer;
        ScreenRect rect;
        Pixels expected;
    };
    // Image drawn from (100, 200) to (300, 400) at 0.5 points a pixel, so 400 x 400 pixels. First
    // case: x = (110 - 100) / 0.5 = 20, y = (220 - 200) / 0.5 = 40, width = (130 - 110) / 0.5 =
    // 40, height = (250 - 220) / 0.5 = 60.
    const RectTransformer half{{{100.0F, 200.0F}, {300.0F, 400.0F}}, 0.5F};
    // Truncation at scale 2: 3.9 / 2 = 1.95 gives 1, 1.5 / 2 = 0.75 gives 0, and (9.7 - 3.9) / 2 =
    // 2.9 and (7.4 - 1.5) / 2 = 2.95 both give 2. In the saturation case, 5e9 pixels is above
    // 4294967295, so both x and width become kMax.
    const Case cases[] = {
        {"scale 0.5", half, {{110.0F, 220.0F}, {130.0F, 250.0F}}, {20, 40, 40, 60}},
        {"the whole image, edges included", half, {{100.0F, 200.0F}, {300.0F, 400.0F}}, {0, 0, 400, 400}},
        {"an empty rectangle on the right edge", half, {{300.0F, 210.0F}, {300.0F, 210.0F}}, {400, 20, 0, 0}},
        {"fractions truncate", {{{0.0F, 0.0F}, {50.0F, 50.0F}}, 2.0F}, {{3.9F, 1.5F}, {9.7F, 7.4F}}, {1, 0, 2, 2}},
        // Corners at 0.9 and 2.1 pixels: 2.1 - 0.9 = 1.2 gives width 1,
        // while the converted corners 0 and 2 would give 2.
        {"size from the screen size", {{{0.0F, 0.0F}, {50.0F, 50.0F}}, 1.0F}, {{0.9F, 0.9F}, {2.1F, 2.1F}}, {0, 0, 1, 1}},
        {"beyond the 32-bit range saturates", {{{0.0F, 0.0F}, {1e10F, 1e10F}}, 1.0F}, {{5e9F, 1.0F}, {1e10F, 2.0F}},
         {kMax, 1, kMax, 1}},
        {"scale 0 gives the largest size and position 0", {{{0.0F, 0.0F}, {10.0F, 10.0F}}, 0.0F},
         {{0.0F, 0.0F}, {10.0F, 10.0F}}, {0, 0, kMax, kMax}},
    };
    for (const Case& c : cases) {
        // All these rectangles lie inside the image, edges included, so none may be dropped.
        const std::optional<Region> region = c.transformer.to_image_frame(c.rect);
        ASSERT_TRUE(region) << c.what;
        EXPECT_EQ(region->x, c.expected.x) << c.what;
        EXPECT_EQ(region->y, c.expected.y) << c.what;
        EXPECT_EQ(region->width, c.expected.width) << c.what;
        EXPECT_EQ(region->height, c.expected.height) << c.what;
        // A freshly converted Region has not been measured yet.
        EXPECT_FALSE(region->intensity) << c.what;
    }
}

// Image view placements that occur: scale is the fitted size over the
// image size, the offset where the view puts the image's top-left corner.
struct Placement {
    // Names the placement in failure messages.
    const char* what;
    // Points per image pixel.
    float scale;
    ScreenPoint offset;
    std::uint32_t width, height;  // of the image, in pixels
};
// Fractional offsets and uneven scales place pixel edges between screen points, where rounding
// errors in a round trip would show.
constexpr Placement kPlacements[] = {
    {"1:1", 1.0F, {312.0F, 167.0F}, 1092, 736},
    {"1:1 at half a point", 1.0F, {312.5F, 167.5F}, 640, 400},
    {"1092 x 736 in 939 points", 939.0F / 1092.0F, {160.0F, 48.0F}, 1092, 736},
    {"2184 x 1472 in 1451.5 points", 1451.5F / 2184.0F, {233.25F, 101.75F}, 2184, 1472},
    {"a third", 1.0F / 3.0F, {1000.3F, 20.7F}, 3000, 2000},
    {"a wide gel", 1603.0F / 4711.0F, {140.0F, 412.0F}, 4711, 1300},
    {"a huge scan", 1700.0F / 22000.0F, {3000.0F, 2000.0F}, 22000, 22000},
    {"far off the origin", 0.7F, {9000.5F, 7000.25F}, 4000, 4000},
};

// The screen rectangle spans from the offset to the offset plus the image size times the scale.
RectTransformer placed(const Placement& p) {
    const ScreenPoint max{p.offset.x + static_cast<float>(p.width) * p.scale,
                          p.offset.y + static_cast<float>(p.height) * p.scale};
    return {{p.offset, max}, p.scale};
}

// Every pixel's screen position converts back to that pixel, and a ROI's
// outline back to its position and size, at every placement.
TEST(RectTransformer, ScreenPositionsOfPixelsConvertBackToThemselves) {
    for (const Placement& p : kPlacements) {
        const RectTransformer transformer = placed(p);
        int wrong = 0;
        // One ROI per image column, with y cycling through the rows. Sizes vary through the moduli
        // and are clamped with min so every ROI stays inside the image. For example, x = 100 on a
        // 1092 x 736 image gives y = 100, width min(992, 4) = 4 and height min(636, 12) = 12.
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint32_t y = x % p.height;
            const Region roi = test::roi(x, y, std::min(p.width - x, 1U + x % 97), std::min(p.height - y, 1U + x % 89));
            const std::optional<Region> back = transformer.to_image_frame(transformer.to_screen(roi));
            ASSERT_TRUE(back) << p.what << " x " << x;
            if (back->x != roi.x || back->y != roi.y || back->width != roi.width || back->height != roi.height) {
                // Only the first three mismatches are reported, to keep the output short. The
                // total is checked after the loop.
                if (++wrong <= 3) {
                    ADD_FAILURE() << p.what << ": (" << roi.x << " " << roi.y << " " << roi.width << " " << roi.height
                                  << ") comes back as (" << back->x << " " << back->y << " " << back->width << " "
                                  << back->height << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0) << p.what;
    }
}

TEST(RectTransformer, ADraggedRoiMovesByTheOutlinesMovementRoundedToWholePixels) {
    struct Case {
        const char* what;
        float scale;
        ScreenPoint moved;  // the outline's movement in points
        // Expected change of the Region's position in whole pixels.
        std::int64_t dx, dy;
    };
    const Case cases[] = {
        {"not at all", 939.0F / 1092.0F, {0.0F, 0.0F}, 0, 0},
        {"less than half a pixel either way", 1.0F, {0.4F, -0.4F}, 0, 0},
        {"more than half a pixel either way", 1.0F, {0.6F, -0.6F}, 1, -1},
        {"halves away from zero", 0.5F, {0.25F, -0.25F}, 1, -1},
        {"one point at 1.16 pixels a point", 939.0F / 1092.0F, {1.0F, -1.0F}, 1, -1},
        {"four points at 1.16 pixels a point", 939.0F / 1092.0F, {4.0F, -4.0F}, 5, -5},
        {"a third", 1.0F / 3.0F, {7.0F, -5.0F}, 21, -15},
    };
    for (const Case& c : cases) {
        // A half-point offset puts the outline off the point grid. The 1000 x 1000 image leaves
        // room for every move.
        const Placement p{c.what, c.scale, {312.5F, 167.5F}, 1000, 1000};
        const RectTransformer transformer = placed(p);
        const Region start = test::roi(400, 300, 50, 40);
        const ScreenRect from = transformer.to_screen(start);
        const ScreenRect moved{{from.min.x + c.moved.x, from.min.y + c.moved.y},
                               {from.max.x + c.moved.x, from.max.y + c.moved.y}};
        // dragged takes the starting Region, the outline's original top-left corner and the moved
        // outline. Four points at 939/1092 is 4 * 1092 / 939 = 4.65 pixels, which rounds to 5. A
        // quarter point at scale 0.5 is exactly half a pixel and rounds away from zero to 1.
        const std::optional<Region> region = transformer.dragged(start, from.min, moved);
        ASSERT_TRUE(region) << c.what;
        EXPECT_EQ(region->x, 400 + c.dx) << c.what;
        EXPECT_EQ(region->y, 300 + c.dy) << c.what;
        // Unlike to_image_frame, a drag keeps the Region's id.
        EXPECT_EQ(region->id, start.id) << c.what;
        EXPECT_EQ(region->width, 50U) << c.what;
        EXPECT_EQ(region->height, 40U) << c.what;
    }
}

TEST(RectTransformer, ADraggedRoiOffTheImageStaysWithAWarning) {
    const RectTransformer transformer{{{100.0F, 200.0F}, {300.0F, 400.0F}}, 0.5F};
    const Region start = test::roi(10, 10, 20, 20);
    const ScreenRect from = transformer.to_screen(start);
    log::Capture capture;
    // Pixel (10, 10) at scale 0.5 starts at screen (105, 205). Moving 6 points left puts x at 99,
    // left of the image's 100, so the drag yields nothing and logs the moved rectangle with one
    // decimal.
    EXPECT_FALSE(transformer.dragged(start, from.min, {{from.min.x - 6.0F, from.min.y}, {from.max.x - 6.0F, from.max.y}}));
    EXPECT_TRUE(capture.contains(log::Level::warn, "kst_common::utils::rect_transformer",
                                 "Rect [[99.0 205.0] - [109.0 215.0]] is not contained in image_screen_rect "
                                 "[[100.0 200.0] - [300.0 400.0]]. Dropping it."));
    // Moving 5 points puts the outline exactly on the image's left edge, which still counts as
    // inside.
    const std::optional<Region> edge =
        transformer.dragged(start, from.min, {{from.min.x - 5.0F, from.min.y}, {from.max.x - 5.0F, from.max.y}});
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->x, 0U) << "the image's edge is on it";
}

TEST(RectTransformer, EachConversionGetsANewId) {
    const RectTransformer transformer{{{0.0F, 0.0F}, {10.0F, 10.0F}}, 1.0F};
    const ScreenRect rect{{1.0F, 1.0F}, {2.0F, 2.0F}};
    // Two conversions of the same rectangle must not share an id.
    EXPECT_NE(transformer.to_image_frame(rect)->id, transformer.to_image_frame(rect)->id);
}

TEST(RectTransformer, DropsRectanglesNotInsideTheImageWithAWarning) {
    const RectTransformer transformer{{{100.0F, 200.0F}, {300.0F, 400.0F}}, 0.5F};
    // Each rectangle crosses a different edge, or has a NaN coordinate.
    const ScreenRect cases[] = {
        {{99.9F, 220.0F}, {130.0F, 250.0F}},   // left of the image
        {{110.0F, 199.0F}, {130.0F, 250.0F}},  // above
        {{296.0F, 220.0F}, {301.0F, 225.0F}},  // over the right edge
        {{110.0F, 396.0F}, {115.0F, 401.0F}},  // over the bottom edge
        {{kNaN, 220.0F}, {130.0F, 250.0F}},    // not a number
        {{110.0F, 220.0F}, {130.0F, kNaN}},
    };
    for (const ScreenRect& rect : cases) {
        log::Capture capture;
        EXPECT_FALSE(transformer.to_image_frame(rect)) << to_log_text(rect);
        EXPECT_TRUE(capture.contains(log::Level::warn, "kst_common::utils::rect_transformer",
                                     "Rect " + to_log_text(rect) +
                                         " is not contained in image_screen_rect [[100.0 200.0] - [300.0 400.0]]. "
                                         "Dropping it."));
    }
    // to_log_text prints one decimal, so 301.25 appears as 301.2, and NaN appears as "nan".
    EXPECT_EQ(to_log_text(ScreenRect{{296.0F, 220.5F}, {301.25F, kNaN}}), "[[296.0 220.5] - [301.2 nan]]");
}

}  // namespace
}  // namespace kst
