/*
 * Tests drawing and editing of ROIs on the image view through the DataTab harness. It covers the
 * Delete key, the ROI context menu's Delete ROI and Delete Lane actions, dragging an ROI to the
 * image's edge, a drag interrupted by deleting its lane, holding a click without moving, and drag
 * rounding at several placements. Each fixture sets lanes directly on the shown image after it has
 * been decoded. One more frame draws them before the pointer or keys are driven.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/toast.h"
#include "platform/log/capture.h"
#include "support/decoded_images.h"
#include "support/notifications.h"
#include "widgets/data_tab.h"

namespace kst {
namespace {

using test::DataTab;
using test::lanes_text;
using test::lane_with;
using test::roi;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Log target of the ROI drawing's messages.
constexpr std::string_view kTarget = "kst_common::widgets::draw_rois";

std::vector<std::string> toasts() { return test::toast_messages(); }

// A 200 x 100 image shown at its own size with three lanes of 20 x 20 ROIs.
class RoiDrawing : public ::testing::Test {
protected:
    // Lanes are set after open so that the image is already decoded. The extra frame draws them,
    // and the toasts are cleared so each test sees only its own.
    void SetUp() override {
        tab_.add_image("gel.png", 200, 100, 128);
        tab_.open();
        tab_.shown().lanes = {lane_with(roi(10, 10, 20, 20)), lane_with(roi(60, 10, 20, 20)),
                              lane_with(roi(110, 10, 20, 20))};
        tab_.frame();
        TOASTS().lock()->clear();
    }

    // ROI items are named region_ followed by the lane index.
    [[nodiscard]] ImRect roi_rect(int lane) const {
        return tab_.driver().find_item("region_" + std::to_string(lane))->rect;
    }
    // A right click on the ROI opens its context menu. The next click picks the action by its
    // label.
    void context_action(int lane, const char* action) {
        tab_.driver().click_item("region_" + std::to_string(lane), tab_.draw(), ImGuiMouseButton_Right);
        tab_.driver().click_item(action, tab_.draw());
    }
    // Only the ROI items drawn in the last frame, in drawing order.
    [[nodiscard]] std::vector<std::string> drawn_rois() const {
        std::vector<std::string> labels;
        for (const std::string& label : tab_.driver().item_labels()) {
            if (label.starts_with("region_")) labels.push_back(label);
        }
        return labels;
    }

    DataTab tab_;
};

TEST_F(RoiDrawing, TheDeleteKeyDeletesTheLastLaneOnce) {
    log::Capture capture;
    // Delete removes the last lane, here lane 2, and does so only once for one press.
    tab_.driver().press_key(ImGuiKey_Delete, tab_.draw());
    EXPECT_EQ(lanes_text(tab_.shown()), "(10 10 20 20) (60 10 20 20)");
    EXPECT_THAT(toasts(), ElementsAre("Lane Removed"));
    EXPECT_EQ(capture.count("Deleting last lane"), 1u);
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Deleting last lane"));
}

TEST_F(RoiDrawing, TheDeleteKeyDoesNothingWithoutROIsOrWhileANumberIsTyped) {
    // Typing into lane 1's x field: Delete edits the text.
    tab_.driver().set_modifiers(true, false, false, false);
    tab_.driver().click_item("##x", tab_.draw(), ImGuiMouseButton_Left, 1);
    tab_.driver().set_modifiers(false, false, false, false);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    // With text input active, Delete edits the field rather than the lanes.
    tab_.driver().press_key(ImGuiKey_Delete, tab_.draw());
    EXPECT_EQ(tab_.shown().lanes.size(), 3u);
    tab_.driver().press_key(ImGuiKey_Escape, tab_.draw());

    // The lanes stay but lose their ROIs, so nothing is left for Delete to remove.
    for (Lane& lane : tab_.shown().lanes) lane.roi.reset();
    tab_.frame();
    tab_.driver().press_key(ImGuiKey_Delete, tab_.draw());
    EXPECT_EQ(tab_.shown().lanes.size(), 3u) << "the image view waits for a reference";
    EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(RoiDrawing, DeletingAROIKeepsItsLaneAndTheLastOneBringsBackTheReferenceDrag) {
    log::Capture capture;
    context_action(1, "Delete ROI");
    // The lane stays, with no ROI, so the later lanes keep their indices.
    EXPECT_EQ(lanes_text(tab_.shown()), "(10 10 20 20) - (110 10 20 20)");
    EXPECT_THAT(toasts(), ElementsAre("ROI Removed"));
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Removing ROI: 1 60 10 20 20"));
    EXPECT_THAT(drawn_rois(), ElementsAre("region_0", "region_2"));
    EXPECT_FALSE(tab_.driver().find_item("Delete ROI")) << "the menu closed";

    context_action(0, "Delete ROI");
    context_action(2, "Delete ROI");
    EXPECT_EQ(lanes_text(tab_.shown()), "- - -");
    EXPECT_THAT(toasts(), ElementsAre("ROI Removed", "ROI Removed", "ROI Removed"));
    EXPECT_THAT(drawn_rois(), IsEmpty());
    // Lane 0 is the first lane without an ROI, and it takes the new reference of 40 x 40 pixels.
    tab_.drag_pixels({20, 30}, {60, 70});
    EXPECT_EQ(lanes_text(tab_.shown()), "(20 30 40 40) - -") << "a drag draws a new reference";
}

TEST_F(RoiDrawing, DeletingALaneMovesTheLaterOnesDown) {
    log::Capture capture;
    context_action(0, "Delete Lane");
    EXPECT_EQ(lanes_text(tab_.shown()), "(60 10 20 20) (110 10 20 20)");
    EXPECT_THAT(toasts(), ElementsAre("Lane Removed"));
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Deleting lane: 0"));

    // Hovering region_0 for two frames shows its lane label.
    tab_.driver().move_pointer(roi_rect(0).GetCenter());
    tab_.frame();
    tab_.frame();
    EXPECT_TRUE(tab_.driver().find_item("Lane 1")) << "the former lane 2 is named lane 1";
    // region_0 is now the former second lane, drawn at pixel 60.
    EXPECT_EQ(roi_rect(0).Min.x, tab_.at_pixel(60, 10).x);
}

TEST_F(RoiDrawing, ADraggedROIStopsAtTheImageWhileItsOutlineStaysInTheView) {
    // Recalculations from earlier frames are excluded from the count.
    const std::size_t recalculations = tab_.recalculations();
    const ImVec2 from = roi_rect(2).GetCenter();
    tab_.driver().move_pointer(from);
    tab_.frame();
    tab_.driver().set_button(ImGuiMouseButton_Left, true);
    tab_.frame();
    log::Capture capture;
    // 5 points a frame to the right, past the image (its right edge lies
    // 80 points away) and past the view.
    for (int step = 1; step <= 400; ++step) {
        tab_.driver().move_pointer(ImVec2(from.x + 5.0F * static_cast<float>(step), from.y));
        tab_.frame();
    }
    // The ROI starts at pixel 110 at 1:1 and moves 5 pixels a frame. After 14 frames it reaches x
    // 180, whose right edge is the image's 200-pixel edge. Every later frame is dropped with a
    // warning.
    EXPECT_EQ(lanes_text(tab_.shown()), "(10 10 20 20) (60 10 20 20) (180 10 20 20)")
        << "the ROI keeps its last position on the image";
    // Only the 14 frames that moved the ROI change the experiment.
    EXPECT_EQ(tab_.recalculations() - recalculations, 14u) << "measured again in every frame it moved";
    EXPECT_GT(std::ranges::count_if(capture.records(), [](const log::Record& r) { return r.level == log::Level::warn; }),
              300);
    const ImRect view = tab_.driver().find_item("##image_view")->rect;
    // While the button is held, the outline follows the pointer until it reaches the view's edge.
    EXPECT_FLOAT_EQ(roi_rect(2).Max.x, view.Max.x) << "the outline stops at the view's edge";

    tab_.driver().set_button(ImGuiMouseButton_Left, false);
    tab_.frame();
    tab_.frame();
    EXPECT_FLOAT_EQ(roi_rect(2).Min.x, tab_.at_pixel(180, 10).x) << "and goes back to the ROI when released";
    EXPECT_EQ(lanes_text(tab_.shown()), "(10 10 20 20) (60 10 20 20) (180 10 20 20)") << "lanes keep their order";
}

TEST_F(RoiDrawing, ADragCutShortByDeletingItsLaneLeavesNoOutlineBehind) {
    const ImVec2 from = roi_rect(2).GetCenter();
    tab_.driver().move_pointer(from);
    tab_.frame();
    tab_.driver().set_button(ImGuiMouseButton_Left, true);
    tab_.frame();
    tab_.driver().move_pointer(ImVec2(from.x + 20.0F, from.y));
    tab_.frame();
    // 20 points at 1:1 moved the ROI from 110 to 130.
    ASSERT_EQ(tab_.shown().lanes[2].roi->x, 130u);
    // Deletes the dragged lane while the button is still held.
    tab_.driver().press_key(ImGuiKey_Delete, tab_.draw());
    tab_.driver().set_button(ImGuiMouseButton_Left, false);
    tab_.frame();
    ASSERT_EQ(tab_.shown().lanes.size(), 2u);

    // A new third lane is drawn where its ROI is, not where the last one
    // was dragged to.
    tab_.shown().lanes.push_back(lane_with(roi(150, 50, 20, 20)));
    tab_.frame();
    EXPECT_EQ(roi_rect(2).Min, tab_.at_pixel(150, 50));
}

// Where the image view puts images: at 1:1 and scaled down by factors that
// land pixel edges between screen pixels.
struct Placement {
    ImVec2 display;
    std::uint32_t width, height;
};
// A 1092-wide image in a 1280 view and a 2400-wide image in a 1920 view are scaled down. A 640 x
// 400 image and a 1092 x 736 image on 1920 x 1080 can show at 1:1.
const Placement kPlacements[] = {
    {{1280.0F, 800.0F}, 1092, 736},
    {{1920.0F, 1080.0F}, 1092, 736},
    {{1920.0F, 1080.0F}, 2400, 1700},
    {{1280.0F, 800.0F}, 640, 400},
};

// A placement's image with twelve ROIs spread over it.
class PlacedRois {
public:
    explicit PlacedRois(const Placement& p) : tab_(p.display) {
        what_ = fmt::format("{} x {} on {} x {}", p.width, p.height, p.display.x, p.display.y);
        tab_.add_image("blot.png", p.width, p.height, 90);
        tab_.open();
        for (std::uint32_t i = 0; i < 12; ++i) {
            // Spreads the ROIs across the image, with i % 3 nudging x off a regular step. For i =
            // 11 on a 640-wide image, x = 7 + 11 * 580 / 12 + 2 = 540 and the width is 42, which
            // ends at 582, inside the image.
            const std::uint32_t x = 7 + i * (p.width - 60) / 12 + i % 3;
            const std::uint32_t y = 5 + i * (p.height - 50) / 12;
            tab_.shown().lanes.push_back(lane_with(roi(x, y, 31 + i, 23 + i)));
        }
        // The tool panel widens for the lane table a frame later.
        tab_.driver().frames(3, tab_.draw());
    }

    DataTab& tab() { return tab_; }
    [[nodiscard]] const std::string& what() const { return what_; }
    [[nodiscard]] ImRect roi_rect(std::size_t lane) const {
        return tab_.driver().find_item("region_" + std::to_string(lane))->rect;
    }
    [[nodiscard]] float scale() {
        // Points per pixel in the last frame, from the width alone.
        return tab_.image_rect().GetWidth() / static_cast<float>(tab_.shown().processor->gray_image.width);
    }
    // A click on the lane's ROI with the button held for a quarter of a
    // second (15 frames of 1/60 s) without moving.
    void hold(std::size_t lane) { tab_.driver().hold(roi_rect(lane).GetCenter(), 15, tab_.draw()); }

private:
    DataTab tab_;
    std::string what_;
};

TEST(RoiDrag, HoldingAClickOnARoiWithoutMovingChangesNothing) {
    for (const Placement& placement : kPlacements) {
        PlacedRois rois(placement);
        const std::string before = lanes_text(rois.tab().shown());
        const std::size_t recalculations = rois.tab().recalculations();
        for (std::size_t lane = 0; lane < 12; ++lane) {
            // Held twice, so a second hold on an unchanged ROI is covered as well.
            rois.hold(lane);
            rois.hold(lane);
        }
        EXPECT_EQ(lanes_text(rois.tab().shown()), before) << rois.what();
        // A hold without movement must not cause any recalculation.
        EXPECT_EQ(rois.tab().recalculations(), recalculations) << rois.what() << ": the experiment did not change";
    }
}

TEST(RoiDrag, ADragMovesTheRoiByThePointersWholeMovementRounded) {
    struct Move {
        float dx, dy;  // points, one point a frame
    };
    const Move moves[] = {{4.0F, -4.0F}, {7.0F, 3.0F}, {-5.0F, 0.0F}};
    for (const Placement& placement : kPlacements) {
        PlacedRois rois(placement);
        for (const Move& move : moves) {
            const Region start = *rois.tab().shown().lanes[5].roi;
            const float scale = rois.scale();
            const ImVec2 from = rois.roi_rect(5).GetCenter();
            // One frame per point of the larger component.
            const int steps = static_cast<int>(std::max(std::abs(move.dx), std::abs(move.dy)));
            rois.tab().driver().drag(from, ImVec2(from.x + move.dx, from.y + move.dy), steps, rois.tab().draw());
            const Region moved = *rois.tab().shown().lanes[5].roi;
            const std::string what = fmt::format("{}: ({}, {}) points at {}", rois.what(), move.dx, move.dy, scale);
            // The expected movement is the whole pointer movement divided by the scale and rounded
            // once, not a sum of per-frame rounded steps.
            EXPECT_EQ(moved.x, start.x + std::lround(move.dx / scale)) << what;
            EXPECT_EQ(moved.y, start.y + std::lround(move.dy / scale)) << what;

            // There and back again in one drag: where it began.
            const ImVec2 centre = rois.roi_rect(5).GetCenter();
            rois.tab().driver().move_pointer(centre);
            rois.tab().frame();
            rois.tab().driver().set_button(ImGuiMouseButton_Left, true);
            rois.tab().frame();
            // Six one-point steps right, then back to the start in a single frame, all within one
            // press.
            for (int step = 1; step <= 6; ++step) {
                rois.tab().driver().move_pointer(ImVec2(centre.x + static_cast<float>(step), centre.y));
                rois.tab().frame();
            }
            rois.tab().driver().move_pointer(centre);
            rois.tab().frame();
            rois.tab().driver().set_button(ImGuiMouseButton_Left, false);
            rois.tab().frame();
            // Returning to the start point must restore the position the ROI had before this drag.
            EXPECT_EQ(rois.tab().shown().lanes[5].roi->x, moved.x) << what << ", there and back";
        }
    }
}

}  // namespace
}  // namespace kst
