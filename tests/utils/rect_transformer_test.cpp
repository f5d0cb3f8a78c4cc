#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/log/capture.h"
#include "utils/rect_transformer.h"

namespace kst {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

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
    const RectTransformer half{{{100.0F, 200.0F}, {300.0F, 400.0F}}, 0.5F};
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
        const std::optional<Region> region = c.transformer.to_image_frame(c.rect);
        ASSERT_TRUE(region) << c.what;
        EXPECT_EQ(region->x, c.expected.x) << c.what;
        EXPECT_EQ(region->y, c.expected.y) << c.what;
        EXPECT_EQ(region->width, c.expected.width) << c.what;
        EXPECT_EQ(region->height, c.expected.height) << c.what;
        EXPECT_FALSE(region->intensity) << c.what;
    }
}

TEST(RectTransformer, EachConversionGetsANewId) {
    const RectTransformer transformer{{{0.0F, 0.0F}, {10.0F, 10.0F}}, 1.0F};
    const ScreenRect rect{{1.0F, 1.0F}, {2.0F, 2.0F}};
    EXPECT_NE(transformer.to_image_frame(rect)->id, transformer.to_image_frame(rect)->id);
}

TEST(RectTransformer, DropsRectanglesNotInsideTheImageWithAWarning) {
    const RectTransformer transformer{{{100.0F, 200.0F}, {300.0F, 400.0F}}, 0.5F};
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
    EXPECT_EQ(to_log_text(ScreenRect{{296.0F, 220.5F}, {301.25F, kNaN}}), "[[296.0 220.5] - [301.2 nan]]");
}

}  // namespace
}  // namespace kst
