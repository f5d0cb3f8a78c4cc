/*
 * Tests the image tool panel shown beside the image view in the Data tab: its clearing buttons,
 * ROI size rows and fields, control-image combo, invert switch and stored width. PanelView puts
 * one 200 x 100 image into a test::DataTab, sets its lanes and runs two frames so the panel is
 * laid out before any click. The ToolPanel fixture empties the process-wide TOASTS list before
 * each test so toast checks see only their own messages. Debug records under kTarget are read back
 * with panel_lines, and the tab's recalculation counter shows how many intensity passes an action
 * caused.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/toast.h"
#include "platform/gui/context.h"
#include "platform/log/capture.h"
#include "support/decoded_images.h"
#include "support/notifications.h"
#include "ui_state/image_tool_panel_ui_state.h"
#include "ui_state/ui_state_memory.h"
#include "widgets/data_tab.h"

namespace kst {
namespace {

using test::DataTab;
using test::lane_with;
using test::lanes_text;
using test::roi;
using ::testing::ElementsAre;

constexpr std::string_view kTarget = "kst_common::widgets::image_tool_panel";

// Messages of the toasts raised so far, in order.
std::vector<std::string> toasts() { return test::toast_messages(); }

// Debug lines of the tool panel.
std::vector<std::string> panel_lines(const log::Capture& capture) {
    // Keeps only the panel's own records, in the order they were logged.
    std::vector<std::string> lines;
    for (const auto& record : capture.records()) {
        if (record.target == kTarget) lines.push_back(record.text);
    }
    return lines;
}

// A 200 x 100 image with an even grey of 100 as stored (155 in the
// inverted grey copy) in the Data tab.
struct PanelView {
    DataTab tab;

    // Shows the image with these lanes, the tool panel laid out for them.
    void show(std::vector<Lane> lanes) {
        tab.add_image("gel.png", 200, 100, 100);
        // Shows the last image added, so images a test added earlier stay in the list as control
        // candidates.
        tab.show_image(tab.images().size() - 1);
        tab.open();
        // Set after open, so the next frames lay the panel out for these lanes.
        tab.shown().lanes = std::move(lanes);
        tab.frame();
        // ImGui sizes a new window in its first frame, so the items only have their final
        // positions for clicks after the second.
        tab.frame();
    }
    // enabled reads an item's state; shown only asks whether the label was drawn at all.
    [[nodiscard]] bool enabled(const char* label) const { return tab.driver().find_item(label)->enabled; }
    [[nodiscard]] bool shown(const char* label) const { return tab.driver().find_item(label).has_value(); }
};

std::vector<Lane> two_lanes(std::uint32_t width, std::uint32_t height) {
    // Both ROIs at the origin with the same size, so a step or typed value changes both alike and
    // lanes_text shows one pattern twice.
    return {lane_with(roi(0, 0, width, height)), lane_with(roi(0, 0, width, height))};
}

Intensity raw_sum(std::uint32_t value) {
    // Only raw_summed is set; the other fields keep their defaults.
    Intensity intensity;
    intensity.raw_summed = value;
    return intensity;
}

class ToolPanel : public ::testing::Test {
protected:
    // TOASTS is shared by the whole process, so leftovers from earlier tests would show up in
    // toasts().
    void SetUp() override { TOASTS().lock()->clear(); }

    void show(std::vector<Lane> lanes) { view_.show(std::move(lanes)); }

    PanelView view_;
    // Declared after view_, so it binds to an already built member.
    DataTab& tab_ = view_.tab;
};

TEST_F(ToolPanel, ClearingNeedsTwoLanesAndTheSizeRowsAReference) {
    struct Case {
        const char* what;
        std::vector<Lane> lanes;
        bool clearing;
        bool size_rows;
    };
    // A default Lane has no ROI.
    Lane empty;
    // Lane 0 without an ROI still allows clearing but hides the size rows, which take their
    // reference from lane 0's ROI.
    const Case cases[] = {
        {"no lane", {}, false, false},
        {"one lane", {lane_with(roi(0, 0, 10, 10))}, false, false},
        {"two lanes", {lane_with(roi(0, 0, 10, 10)), lane_with(roi(20, 0, 10, 10))}, true, true},
        {"no ROI in lane 0", {empty, lane_with(roi(20, 0, 10, 10))}, true, false},
    };
    for (const Case& c : cases) {
        // A fresh PanelView per case instead of the fixture's, so each case starts without lanes.
        PanelView panel;
        panel.show(c.lanes);
        EXPECT_EQ(panel.enabled("Clear ROIs"), c.clearing) << c.what;
        EXPECT_EQ(panel.enabled("Clear Lanes"), c.clearing) << c.what;
        EXPECT_EQ(panel.shown("ROI Width:"), c.size_rows) << c.what;
        EXPECT_EQ(panel.shown("ROI Height:"), c.size_rows) << c.what;
    }
}

TEST_F(ToolPanel, ClearROIsKeepsTheLanesAndClearLanesRemovesThem) {
    show({lane_with(roi(10, 10, 20, 20)), lane_with(roi(60, 10, 20, 20)), lane_with(roi(110, 10, 20, 20))});
    log::Capture capture;
    tab_.driver().click_item("Clear ROIs", tab_.draw());
    // lanes_text prints "-" for a lane without an ROI, so three dashes mean all three lanes kept
    // with their ROIs removed.
    EXPECT_EQ(lanes_text(tab_.shown()), "- - -");
    EXPECT_THAT(toasts(), ElementsAre("ROIs Removed"));
    EXPECT_THAT(panel_lines(capture), ElementsAre("Clearing ROIs"));
    EXPECT_FALSE(tab_.driver().find_item("region_0")) << "the view waits for a new reference";

    tab_.driver().click_item("Clear Lanes", tab_.draw());
    EXPECT_TRUE(tab_.shown().lanes.empty());
    // Toasts accumulate, so the second click adds to the first.
    EXPECT_THAT(toasts(), ElementsAre("ROIs Removed", "Lanes Removed"));
    EXPECT_THAT(panel_lines(capture), ElementsAre("Clearing ROIs", "Clearing Lanes"));
}

TEST_F(ToolPanel, SizeButtonsStepEveryROIAndStopAtTheirLimits) {
    struct Case {
        const char* what;
        std::uint32_t width, height;
        const char* button;
        int row;  // 0 width, 1 height
        std::string lanes;
        std::vector<std::string> lines;
    };
    // The last four cases sit at a limit, 1 or the image's 200 x 100 size; there the click leaves
    // the ROIs as they were and logs nothing.
    const Case cases[] = {
        {"narrower", 20, 10, "-", 0, "(0 0 19 10) (0 0 19 10)", {"Decreasing ROI Width"}},
        {"wider", 20, 10, "+", 0, "(0 0 21 10) (0 0 21 10)", {"Increasing ROI Width"}},
        {"lower", 20, 10, "-", 1, "(0 0 20 9) (0 0 20 9)", {"Decreasing ROI Height"}},
        {"higher", 20, 10, "+", 1, "(0 0 20 11) (0 0 20 11)", {"Increasing ROI Height"}},
        {"width 1", 1, 10, "-", 0, "(0 0 1 10) (0 0 1 10)", {}},
        {"the image width", 200, 10, "+", 0, "(0 0 200 10) (0 0 200 10)", {}},
        {"height 1", 20, 1, "-", 1, "(0 0 20 1) (0 0 20 1)", {}},
        {"the image height", 20, 100, "+", 1, "(0 0 20 100) (0 0 20 100)", {}},
    };
    for (const Case& c : cases) {
        PanelView panel;
        panel.show(two_lanes(c.width, c.height));
        log::Capture capture;
        // The row index picks which of the two buttons with the same label is clicked, the width
        // row's or the height row's.
        panel.tab.driver().click_item(c.button, panel.tab.draw(), ImGuiMouseButton_Left, c.row);
        EXPECT_EQ(lanes_text(panel.tab.shown()), c.lanes) << c.what;
        EXPECT_EQ(panel_lines(capture), c.lines) << c.what;
    }
}

TEST_F(ToolPanel, SizeFieldsTakeTypedValuesWithinTheImage) {
    show(two_lanes(20, 10));
    tab_.driver().enter_text("##roi_width", "50", tab_.draw());
    EXPECT_EQ(lanes_text(tab_.shown()), "(0 0 50 10) (0 0 50 10)");
    // 999 is cut to the image width 200.
    tab_.driver().enter_text("##roi_width", "999", tab_.draw());
    tab_.driver().enter_text("##roi_height", "0", tab_.draw());
    // Height 0 becomes the least height 1 about the old centre: the 10-high ROI from y 0 centres
    // at 5, so the 1-high one starts at 4.
    EXPECT_EQ(lanes_text(tab_.shown()), "(0 4 200 1) (0 4 200 1)") << "the least height, about the centre";
}

TEST_F(ToolPanel, TheControlImageIsChosenAmongImagesWithTheSameROIs) {
    // Same two-ROI layout as the image shown, so it is offered as a control.
    tab_.add_image("other.png", 200, 100, 50).lanes = two_lanes(20, 10);
    // Three lanes against the shown two, so it is not offered.
    tab_.add_image("three lanes.png", 200, 100, 50).lanes = {lane_with(roi(0, 0, 5, 5)), Lane{}, Lane{}};
    Lane empty;
    // Two lanes, but the second has no ROI, so it does not match either.
    tab_.add_image("gap.png", 200, 100, 50).lanes = {lane_with(roi(0, 0, 5, 5)), empty};
    // Control sums of 400 and 200 differ, so normalising gives lane 1 a loading factor of 2.0
    // rather than 1.
    tab_.images()[0].lanes[0].roi->intensity = raw_sum(400);
    tab_.images()[0].lanes[1].roi->intensity = raw_sum(200);
    show(two_lanes(20, 10));
    // Clicking the combo's current label opens its list.
    tab_.driver().click_item("None (N/A)", tab_.draw());
    EXPECT_THAT(tab_.driver().item_labels(), ::testing::IsSupersetOf({"None (N/A)", "other.png"}));
    EXPECT_FALSE(tab_.driver().find_item("three lanes.png"));
    EXPECT_FALSE(tab_.driver().find_item("gap.png"));

    log::Capture capture;
    tab_.driver().click_item("other.png", tab_.draw());
    ASSERT_TRUE(tab_.shown().associated_control_image);
    EXPECT_EQ(tab_.shown().associated_control_image->rel_path, "other.png");
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Changing control image to other.png"));
    EXPECT_EQ(tab_.shown().lanes[1].roi->intensity->loading_factor, 2.0) << "normalised in the same frame";
    EXPECT_TRUE(tab_.driver().find_item("other.png")) << "the box shows the choice";

    // The combo now shows other.png, so that label reopens the list before None is chosen,
    // clearing the control and the loading factor.
    tab_.driver().click_item("other.png", tab_.draw());
    tab_.driver().click_item("None (N/A)", tab_.draw());
    EXPECT_FALSE(tab_.shown().associated_control_image);
    EXPECT_FALSE(tab_.shown().lanes[1].roi->intensity->loading_factor);
}

TEST_F(ToolPanel, HoveringTheControlBoxShowsANameItCutsOffWhole) {
    const std::string hint = "Select a control image to use for normalization.";
    const std::string long_name = "gapdh_membrane2_exposure_30s.tif";
    tab_.add_image("other.png", 200, 100, 50).lanes = two_lanes(20, 10);
    tab_.add_image(long_name, 200, 100, 50).lanes = two_lanes(20, 10);
    show(two_lanes(20, 10));
    std::string boxed = "None (N/A)";
    // boxed follows the combo's current label, which is what must be clicked to reopen it.
    for (const std::string& name : {std::string("other.png"), long_name}) {
        tab_.driver().click_item(boxed, tab_.draw());
        tab_.driver().click_item(name, tab_.draw());
        boxed = name;
        tab_.driver().move_pointer(tab_.driver().find_item(name)->rect.GetCenter());
        // Several frames let the hover settle before the tooltip is looked for.
        tab_.driver().frames(3, tab_.draw());
        EXPECT_TRUE(tab_.driver().find_item(hint)) << name;
        // The box itself, then the tooltip.
        EXPECT_EQ(tab_.driver().find_item(name, 1).has_value(), name == long_name) << name;
        // Moving to the corner ends the hover before the next round.
        tab_.driver().move_pointer(ImVec2(5.0F, 5.0F));
    }
}

TEST_F(ToolPanel, AControlImageThatNoLongerMatchesStaysStoredButIsNotShown) {
    tab_.add_image("other.png", 200, 100, 50).lanes = two_lanes(20, 10);
    show(two_lanes(20, 10));
    // Sets the control directly, without the combo.
    tab_.shown().update_loading_control(&tab_.images()[0]);
    // A third lane makes the shown image's ROIs differ from other.png's two.
    tab_.shown().lanes.push_back(lane_with(roi(100, 0, 20, 10)));
    tab_.frame();
    tab_.driver().click_item("None (N/A)", tab_.draw());
    EXPECT_THAT(tab_.driver().item_labels(), ::testing::Not(::testing::Contains("other.png")));
    // Index 1 is the "None (N/A)" entry in the list, index 0 being the combo's own label.
    tab_.driver().click_item("None (N/A)", tab_.draw(), ImGuiMouseButton_Left, 1);
    ASSERT_TRUE(tab_.shown().associated_control_image) << "choosing the selected entry changes nothing";
}

TEST_F(ToolPanel, InvertFlipsTheImageAndEveryIntensityInTheSameFrame) {
    show({lane_with(roi(10, 10, 20, 20)), lane_with(roi(60, 10, 20, 20))});
    // Background detection off, so a sum is the plain pixel total: a 20 x 20 ROI over grey 155
    // gives 400 * 155.
    tab_.shown().lanes[0].settings.background_detection_method = BackgroundDetectionMethod::None;
    tab_.shown().lanes[1].settings.background_detection_method = BackgroundDetectionMethod::None;
    tab_.shown().calc_intensities();
    ASSERT_EQ(tab_.shown().lanes[0].roi->intensity->raw_summed, 400u * 155u);
    const std::size_t recalculations = tab_.recalculations();
    tab_.driver().click(tab_.driver().find_item("##invert")->rect.GetCenter(), tab_.draw());
    // invert starts on, as the 155 sums show, so the click turns it off and the stored grey 100
    // returns.
    EXPECT_FALSE(tab_.shown().settings.invert);
    EXPECT_EQ(tab_.shown().processor->gray_image.at(0, 0), 100);
    EXPECT_EQ(tab_.shown().lanes[0].roi->intensity->raw_summed, 400u * 100u);
    EXPECT_EQ(tab_.shown().lanes[1].roi->intensity->raw_summed, 400u * 100u);
    // Both lanes are remeasured by a single recalculation.
    EXPECT_EQ(tab_.recalculations() - recalculations, 1u);
}

TEST_F(ToolPanel, ItsWidthIsRememberedForItsRegion) {
    std::optional<ImageToolPanelUiState> stored;
    bool first = true;
    // Runs each frame before the workspace: the first call stores a width of 400, and every call
    // reads back what is stored now.
    tab_.before_workspace = [&] {
        gui::Context& ctx = gui::Context::current();
        if (first) ui_state::save_to_mem(ImageToolPanelUiState{400.0F}, ctx);
        first = false;
        stored = ui_state::load_from_mem<ImageToolPanelUiState>(ctx);
    };
    show({});
    const ImRect view = tab_.driver().find_item("##image_view")->rect;
    // The panel's left edge is its first item's left minus the window padding.
    const float panel_left = tab_.driver().find_item("Clear ROIs")->rect.Min.x - ImGui::GetStyle().WindowPadding.x;
    // The panel runs from panel_left to 8 px short of 1280, which must equal the stored 400.
    EXPECT_FLOAT_EQ(1280.0F - 8.0F - panel_left, 400.0F) << "its stored width";
    EXPECT_LT(view.Max.x, panel_left) << "the view leaves it out";
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, 400.0F);

    // Just left of the panel's edge, where its width is dragged.
    const ImVec2 handle(panel_left - 3.0F, 400.0F);
    // Dragging 50 px to the left widens the panel from 400 to 450.
    tab_.driver().drag(handle, ImVec2(handle.x - 50.0F, handle.y), 5, tab_.draw());
    // One more frame, so before_workspace reads back the width saved after the drag.
    tab_.frame();
    EXPECT_EQ(stored->width, 450.0F) << "the width it was given";
}

}  // namespace
}  // namespace kst
