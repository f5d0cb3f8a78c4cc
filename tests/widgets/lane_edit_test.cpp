/*
 * Tests the per-lane editing code: the intensity_cells formatting, one LaneEdit drawn alone
 * through Section, and the lane table inside a full Data tab. Section builds a LaneEdit for a 200
 * x 100 image in every frame from its own lane and counts on_remove calls, so tests can read back
 * header state, control flag and ROI position after clicks and typed text. The table test checks
 * that removing a lane through its context menu drops it and raises one toast, and that a position
 * edit causes one recalculation.
 */
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/toast.h"
#include "support/decoded_images.h"
#include "ui_support/frame_driver.h"
#include "widgets/data_tab.h"
#include "widgets/lane_edit.h"

namespace kst {
namespace {

using test::FrameDriver;
using test::lane_with;
using test::roi;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Builds an Intensity with every field the cell formatting reads: two pixel sums, then the loading
// and internal factors.
Intensity measured(std::uint32_t raw, std::uint32_t background, std::optional<double> loading,
                   std::vector<double> internal, std::vector<double> adjusted) {
    Intensity v;
    v.raw_summed = raw;
    v.background = background;
    v.loading_factor = loading;
    v.internal_factors = std::move(internal);
    v.loading_adjusted_internal_factors = std::move(adjusted);
    return v;
}

TEST(LaneTableCells, ShowTheSumAndTheValueNormalisedToWhatControlsThereAre) {
    struct Case {
        const char* what;
        std::optional<Intensity> intensity;
        const char* sum;
        const char* norm;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Worked: 200 - 50 = 150, times loading 2.0 gives 300.00; with the adjusted list {0.5, 1.0},
    // mean 0.75, 300 * 0.75 = 225.00; internal alone, 150 times the mean 0.02 of {0.01, 0.03}
    // gives 3.00; a background above the sum gives 0.
    const Case cases[] = {
        {"not measured", std::nullopt, "N/A", "N/A"},
        {"loading control alone", measured(200, 50, 2.0, {}, {}), "150", "300.00"},
        {"loading and internal controls", measured(200, 50, 2.0, {0.01}, {0.5, 1.0}), "150", "225.00"},
        {"loading control without adjusted list", measured(200, 50, 2.0, {0.1}, {}), "150", "300.00"},
        {"internal controls alone", measured(200, 50, std::nullopt, {0.01, 0.03}, {}), "150", "3.00"},
        {"no control", measured(200, 50, std::nullopt, {}, {}), "150", "N/A"},
        {"background above the sum", measured(50, 200, 2.0, {}, {}), "0", "0.00"},
        {"rounded to two decimals", measured(3, 0, 1.0 / 3.0, {}, {}), "3", "1.00"},
        {"a control lane summing to 0", measured(200, 50, std::nullopt, {inf}, {}), "150", "inf"},
        {"that control lane itself", measured(50, 50, std::nullopt, {inf}, {}), "0", "NaN"},
        {"loading control summing to 0", measured(50, 50, inf, {}, {}), "0", "NaN"},
    };
    for (const Case& c : cases) {
        // An infinite factor gives inf against 150 but NaN against a 0 sum, since 0 times infinity
        // is NaN.
        const IntensityCells cells = intensity_cells(c.intensity);
        EXPECT_EQ(cells.sum, c.sum) << c.what;
        EXPECT_EQ(cells.norm, c.norm) << c.what;
    }
}

// One lane's section drawn alone, for a 200 x 100 image.
struct Section {
    FrameDriver driver;
    Lane lane;
    int removals = 0;
    // index 2 is shown as "Lane 3", the header counting from 1.
    std::function<void()> draw = [this] {
        LaneEdit{.x_range = {0, 200}, .y_range = {0, 100}, .lane = lane, .index = 2, .on_remove = [this] {
                     ++removals;
                 }}.ui();
    };
};

TEST(LaneEdit, ShowsPositionAndValuesOnlyForALaneWithAROI) {
    Section without;
    without.driver.frame(without.draw);
    // Without an ROI only the header and the control checkbox are drawn.
    EXPECT_THAT(without.driver.item_labels(), ElementsAre("Lane 3", "##is_control", "Is Control"));

    Section unmeasured;
    unmeasured.lane = lane_with(roi(10, 20, 30, 40));
    unmeasured.driver.frame(unmeasured.draw);
    // An ROI not yet measured shows N/A in both cells.
    EXPECT_THAT(unmeasured.driver.item_labels(),
                ElementsAre("Lane 3", "##is_control", "Is Control", "ROI Position:", "x:", "##x", "y:", "##y", "Sum",
                            "Norm", "Intensity:", "N/A", "N/A"));

    Section measured_lane;
    measured_lane.lane = lane_with(roi(10, 20, 30, 40));
    measured_lane.lane.roi->intensity = measured(200, 50, 2.0, {}, {});
    measured_lane.driver.frame(measured_lane.draw);
    EXPECT_THAT(measured_lane.driver.item_labels(), IsSupersetOf({"150", "300.00"}));
}

TEST(LaneEdit, TheHeaderOpensAndClosesTheLaneAndItsMenuRemovesItOnce) {
    Section section;
    section.lane = lane_with(roi(10, 20, 30, 40));
    section.driver.frame(section.draw);
    // A left click on the header closes it and stores that in settings.is_open.
    section.driver.click_item("Lane 3", section.draw);
    EXPECT_FALSE(section.lane.settings.is_open);
    EXPECT_THAT(section.driver.item_labels(), ElementsAre("Lane 3"));

    // Shown afresh (the experiment reopened): still closed.
    Section reopened;
    // Copying the lane carries is_open, so the new section starts closed.
    reopened.lane = section.lane;
    reopened.driver.frame(reopened.draw);
    EXPECT_THAT(reopened.driver.item_labels(), ElementsAre("Lane 3"));
    reopened.driver.click_item("Lane 3", reopened.draw);
    EXPECT_TRUE(reopened.lane.settings.is_open);

    // A right click opens the header's menu instead of toggling it.
    reopened.driver.click_item("Lane 3", reopened.draw, ImGuiMouseButton_Right);
    EXPECT_TRUE(reopened.lane.settings.is_open) << "a secondary click does not close it";
    reopened.driver.click_item("Remove Lane", reopened.draw);
    EXPECT_EQ(reopened.removals, 1);
    // The menu closes after the removal, so a second removal cannot follow from it.
    EXPECT_THAT(reopened.driver.item_labels(), Not(Contains("Remove Lane")));
}

TEST(LaneEdit, IsControlSwitchesTheLane) {
    Section section;
    section.driver.frame(section.draw);
    section.driver.click_item("##is_control", section.draw);
    EXPECT_TRUE(section.lane.is_control);
}

TEST(LaneEdit, PositionFieldsKeepTheROIInsideTheImage) {
    struct Case {
        const char* field;
        const char* typed;
        std::uint32_t x, y;
    };
    // Values are clamped so x + width and y + height stay inside the image; the other coordinate
    // is unchanged.
    const Case cases[] = {
        {"##x", "25", 25, 20},
        {"##x", "999", 170, 20},  // image width 200 - ROI width 30
        {"##y", "999", 10, 60},   // image height 100 - ROI height 40
    };
    for (const Case& c : cases) {
        Section section;
        section.lane = lane_with(roi(10, 20, 30, 40));
        section.driver.frame(section.draw);
        section.driver.enter_text(c.field, c.typed, section.draw);
        EXPECT_EQ(section.lane.roi->x, c.x) << c.field << " " << c.typed;
        EXPECT_EQ(section.lane.roi->y, c.y) << c.field << " " << c.typed;
        EXPECT_EQ(section.lane.roi->width, 30u);
    }

    Section dragged;
    dragged.lane = lane_with(roi(10, 20, 30, 40));
    dragged.driver.frame(dragged.draw);
    const ImVec2 field = dragged.driver.find_item("##x")->rect.GetCenter();
    // Dragging the field 400 px to the right stops at the same 170 that typing gives.
    dragged.driver.drag(field, ImVec2(field.x + 400.0F, field.y), 8, dragged.draw);
    EXPECT_EQ(dragged.lane.roi->x, 170u) << "dragged past the right edge";
}

TEST(LaneTable, RemovedLanesGoAfterTheTableIsDrawnAndEditsAreMeasured) {
    // TOASTS is shared, so it is emptied before the single-toast check below.
    TOASTS().lock()->clear();
    test::DataTab tab;
    tab.add_image("gel.png", 200, 100, 100);
    tab.open();
    tab.shown().lanes = {lane_with(roi(10, 10, 20, 20)), lane_with(roi(60, 10, 20, 20)),
                         lane_with(roi(110, 10, 20, 20))};
    tab.frame();
    tab.frame();
    // The right click on Lane 2's header opens its menu, so the middle lane is removed.
    tab.driver().click_item("Lane 2", tab.draw(), ImGuiMouseButton_Right);
    tab.driver().click_item("Remove Lane", tab.draw());
    EXPECT_EQ(test::lanes_text(tab.shown()), "(10 10 20 20) (110 10 20 20)");
    ASSERT_EQ(TOASTS().lock()->size(), 1u);
    EXPECT_EQ(TOASTS().lock()->front().message, "Lanes Removed");

    const std::size_t recalculations = tab.recalculations();
    // The first "##x" found is the first lane's field, whose x changes from 10 to 30.
    tab.driver().enter_text("##x", "30", tab.draw());
    EXPECT_EQ(test::lanes_text(tab.shown()), "(30 10 20 20) (110 10 20 20)");
    // The edit causes exactly one recalculation, which leaves lane 0 measured.
    EXPECT_EQ(tab.recalculations() - recalculations, 1u);
    EXPECT_TRUE(tab.shown().lanes[0].roi->intensity);
}

}  // namespace
}  // namespace kst
