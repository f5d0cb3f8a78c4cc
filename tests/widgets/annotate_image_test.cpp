/*
 * Tests the image view of the Data tab through the DataTab harness. It checks how the image is
 * fitted and snapped into the view, what is shown for an undecodable file, how the grey copy is
 * uploaded as a texture, how a reference drag creates an ROI and runs detection, and how clicks
 * add ROIs. Results are read from the shown image's lanes, from the toast messages and from
 * captured log records.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/settings.h"
#include "models/toast.h"
#include "platform/log/capture.h"
#include "support/notifications.h"
#include "support/synthetic_gel.h"
#include "widgets/data_tab.h"

namespace kst {
namespace {

using test::DataTab;
using test::lanes_text;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Log target of the image view's messages.
constexpr std::string_view kAnnotate = "kst_common::widgets::annotate_image";
// Log target of RectTransformer's drop warnings.
constexpr std::string_view kTransformer = "kst_common::utils::rect_transformer";

// The messages of all toasts raised since they were last cleared.
std::vector<std::string> toasts() { return test::toast_messages(); }

class ImageView : public ::testing::Test {
protected:
    // Toasts are kept in a global list, so each test starts with an empty one.
    void SetUp() override {
        TOASTS().lock()->clear();
        // The threshold path: quick, and all these images need.
        settings::set_feature_enabled(Feature::AiBandDetection, false);
    }
};

// Centred, but on whole screen pixels: an image drawn between them is
// blurred by the texture's linear filter.
TEST_F(ImageView, ShowsTheImageFittedIntoTheViewWithoutEnlargingItOnWholePixels) {
    struct Case {
        ImVec2 display;
        std::uint32_t width, height;
    };
    // Each case checks one image size against one display size.
    const Case cases[] = {
        {{1280.0F, 800.0F}, 200, 100},    // smaller: its own size
        {{1280.0F, 800.0F}, 201, 101},    // odd sizes in an even view
        {{1920.0F, 1080.0F}, 5, 5},       // tiny
        {{1921.0F, 1081.0F}, 1092, 736},  // odd view
        {{600.0F, 400.0F}, 640, 400},     // wider than the view: fits the width
        {{1280.0F, 800.0F}, 100, 1000},   // taller: fits the height
        {{1280.0F, 800.0F}, 1092, 737},   // scaled by an uneven factor
    };
    for (const Case& c : cases) {
        DataTab tab(c.display);
        tab.add_image("gel.png", c.width, c.height, 128);
        tab.open();
        const ImRect view = tab.driver().find_item("##image_view")->rect;
        const ImRect image = tab.image_rect();
        // The expected factor never exceeds 1 and is the smaller of the width and height ratios,
        // so the whole image fits.
        const float factor = std::min({1.0F, view.GetWidth() / static_cast<float>(c.width),
                                       view.GetHeight() / static_cast<float>(c.height)});
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_FLOAT_EQ(image.GetWidth(), static_cast<float>(c.width) * factor) << what;
        EXPECT_FLOAT_EQ(image.GetHeight(), static_cast<float>(c.height) * factor) << what;
        // Half a point of tolerance, because the corner is snapped to a whole screen pixel rather
        // than centred exactly.
        EXPECT_NEAR(image.GetCenter().x, view.GetCenter().x, 0.5F) << what;
        EXPECT_NEAR(image.GetCenter().y, view.GetCenter().y, 0.5F) << what;
        EXPECT_EQ(image.Min.x, std::round(image.Min.x)) << what;
        EXPECT_EQ(image.Min.y, std::round(image.Min.y)) << what;
        // The view must end left of the tool panel's first button, so the two do not overlap.
        EXPECT_LT(view.Max.x, tab.driver().find_item("Clear ROIs")->rect.Min.x) << what << ": the tool panel lies beside";
    }
}

TEST_F(ImageView, AnImageThatCannotBeDecodedShowsTheFailure) {
    DataTab tab;
    // Content that is not a PNG, so decoding fails on the first frame.
    tab.add_file("broken.png", "not a PNG");
    tab.frame();
    EXPECT_EQ(tab.shown().load_state, ImageLoadState::Failed);
    EXPECT_THAT(tab.driver().item_labels(), ElementsAre("Failed to load image!"));
    // A second frame still shows only the failure, and the state stays Failed.
    tab.frame();
    EXPECT_THAT(tab.driver().item_labels(), ElementsAre("Failed to load image!")) << "and is not tried again";
}

TEST_F(ImageView, TheGreyCopyIsShownWithoutCopyingItAndAgainOnlyWhenItChanges) {
    DataTab tab;
    tab.add_image("gel.png", 200, 100, 10);
    // Three frames let decoding, the first upload and a steady frame pass.
    tab.driver().frames(3, tab.draw());
    // Compares pointers: the last uploaded pixels must be the grey image's own buffer.
    EXPECT_EQ(tab.driver().textures().last_pixels, tab.shown().processor->gray_image.pixels)
        << "the texture stands for the grey copy's own buffer, so the window uploads it once";
    // Toggling invert replaces the grey copy, so the texture must point at the new buffer.
    tab.driver().click_item("##invert", tab.draw());
    EXPECT_EQ(tab.driver().textures().last_pixels, tab.shown().processor->gray_image.pixels);
    EXPECT_EQ(tab.shown().processor->gray_image.at(0, 0), 10) << "the new copy, not inverted";
}

TEST_F(ImageView, AReferenceDragGivesTheSameRoiInEitherDirectionAndIsClampedToTheImage) {
    struct Case {
        const char* what;
        ImVec2 from, to;
        std::string lanes;
    };
    // Either diagonal gives the same rectangle, and corners past the image are clamped. For
    // example, (150, 20) to (260, 160) on a 200 x 100 image becomes (150, 20) to (200, 100), so
    // the width is 50 and the height is 80.
    const Case cases[] = {
        {"top-left to bottom-right", {30, 40}, {80, 90}, "(30 40 50 50)"},
        {"bottom-right to top-left", {80, 90}, {30, 40}, "(30 40 50 50)"},
        {"top-right to bottom-left", {80, 40}, {30, 90}, "(30 40 50 50)"},
        {"leaving the image at the bottom right", {150, 20}, {260, 160}, "(150 20 50 80)"},
        {"leaving it at the top left", {50, 60}, {-30, -40}, "(0 0 50 60)"},
    };
    for (const Case& c : cases) {
        // The cases share one test, so the toasts of the previous case are cleared here.
        TOASTS().lock()->clear();
        DataTab tab;
        // An even image: detection finds no band, the reference stays alone.
        tab.add_image("gel.png", 200, 100, 255);
        tab.open();
        tab.drag_pixels(c.from, c.to);
        EXPECT_EQ(lanes_text(tab.shown()), c.lanes) << c.what;
        // The reference toast comes first, then the detection toast.
        EXPECT_THAT(toasts(), ElementsAre("Reference ROI Created", "Regions Detected")) << c.what;
    }
}

TEST_F(ImageView, ADragWithoutAreaAddsNothing) {
    DataTab tab;
    tab.add_image("gel.png", 200, 100, 255);
    tab.open();
    // A drag of zero height has no area.
    tab.drag_pixels({30, 40}, {80, 40});
    tab.drag_pixels({300, 40}, {350, 90});  // begun beside the image
    // Without a reference ROI, a click on the image adds nothing either.
    tab.driver().click(tab.at_pixel(50, 50), tab.draw());
    EXPECT_TRUE(tab.shown().lanes.empty());
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ImageView, TheReferenceDragOnAGelAddsOneLanePerBandReferenceFirstAndMeasuresThem) {
    // A synthetic gel whose band Regions are known, so detection can be checked against them.
    const test::SyntheticGel gel = test::small_gel(6, false);
    DataTab tab;
    tab.add_image("gel.png", gel.kWidth, gel.kHeight, gel.pixels);
    tab.open();
    const Region& band = gel.bands.front();
    log::Capture capture;
    // Drags exactly over the first band, from its top-left corner to its bottom-right corner.
    tab.drag_pixels(ImVec2(static_cast<float>(band.x), static_cast<float>(band.y)),
                    ImVec2(static_cast<float>(band.x + band.width), static_cast<float>(band.y + band.height)));

    const std::vector<Lane>& lanes = tab.shown().lanes;
    ASSERT_EQ(lanes.size(), gel.bands.size());
    // Lane 0 holds the dragged reference, unchanged.
    const Region& reference = *lanes[0].roi;
    EXPECT_EQ((std::array{reference.x, reference.y, reference.width, reference.height}),
              (std::array{band.x, band.y, band.width, band.height}));
    for (std::size_t i = 1; i < lanes.size(); ++i) {
        const Region& found = *lanes[i].roi;
        const Region& truth = gel.bands[i];
        // Detected bands must be centred within 4 pixels of the true ones.
        EXPECT_NEAR(found.x + found.width / 2.0, truth.x + truth.width / 2.0, 4.0) << "lane " << i;
        EXPECT_NEAR(found.y + found.height / 2.0, truth.y + truth.height / 2.0, 4.0) << "lane " << i;
        EXPECT_EQ(found.width, band.width) << "every lane takes the reference's size";
    }
    EXPECT_TRUE(std::ranges::all_of(lanes, [](const Lane& lane) { return lane.roi->intensity.has_value(); }))
        << "measured in the frame of the drag";
    // One reference drag causes exactly one intensity calculation.
    EXPECT_EQ(tab.recalculations(), 1u);
    EXPECT_THAT(toasts(), ElementsAre("Reference ROI Created", "Regions Detected"));

    std::vector<std::string> lines;
    for (const auto& record : capture.records()) {
        if (record.target == kAnnotate) lines.push_back(record.text);
    }
    // Only the image view's own log records, in order.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], StartsWith("Reference ROI created: Region { id: "));
    EXPECT_EQ(lines[1], "Performing ROI detection...");
    EXPECT_EQ(lines[2], "ROI detection complete");

    // One more frame draws the new lanes, which are named region_ followed by the lane index.
    tab.frame();
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        EXPECT_TRUE(tab.driver().find_item("region_" + std::to_string(i))) << "lane " << i << " is drawn";
    }
}

TEST_F(ImageView, AClickAddsARoiCentredOnItUnlessItsSquareLeavesTheImage) {
    DataTab tab;
    tab.add_image("gel.png", 200, 100, 255);
    tab.open();
    tab.drag_pixels({30, 40}, {80, 90});
    ASSERT_EQ(lanes_text(tab.shown()), "(30 40 50 50)");

    log::Capture capture;
    // With a reference in place and the image at 1:1, a click adds an ROI of the reference's size
    // near the click.
    tab.driver().click(tab.at_pixel(100, 50), tab.draw());
    EXPECT_EQ(lanes_text(tab.shown()), "(30 40 50 50) (78 28 50 50)") << "the 5-point square at the click, re-centred";
    EXPECT_TRUE(capture.contains(log::Level::info, kAnnotate, "Added ROI"));

    capture.clear();
    // Pixel 196 is within 5 points of the 200-pixel right edge and pixel 96 within 5 of the
    // 100-pixel bottom edge. Both squares leave the image, so each logs a drop warning and adds no
    // lane.
    tab.driver().click(tab.at_pixel(196, 50), tab.draw());
    tab.driver().click(tab.at_pixel(150, 96), tab.draw());
    EXPECT_EQ(tab.shown().lanes.size(), 2u) << "within 5 points of the right or bottom edge";
    const auto records = capture.records();
    EXPECT_EQ(std::ranges::count_if(records,
                                    [](const log::Record& r) {
                                        return r.level == log::Level::warn && r.target == kTransformer &&
                                               r.text.starts_with("Rect [[");
                                    }),
              2);

    // Pixel (40, 60) lies inside the reference ROI from (30, 40) to (80, 90).
    tab.driver().click(tab.at_pixel(40, 60), tab.draw());
    EXPECT_EQ(tab.shown().lanes.size(), 2u) << "a click on a ROI is not a click on the image";
    // With a reference already present, a drag on free image area adds no lane.
    tab.drag_pixels({120, 20}, {160, 60});
    EXPECT_EQ(tab.shown().lanes.size(), 2u) << "nor is a drag";
}

}  // namespace
}  // namespace kst
