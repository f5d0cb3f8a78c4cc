/*
 * Tests the small widgets by moving the pointer and pressing buttons through the frame driver:
 * toggle switch, plain button, selectable tab button and alert list. It also checks that the
 * spinner asks for an immediate repaint for one frame, and that switching between light and dark
 * visuals keeps sizes. Each draw lambda stores last_item_rect after drawing, so the next click can
 * aim at where the widget was drawn.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/alert_list.h"
#include "platform/gui/buttons.h"
#include "platform/gui/spinner.h"
#include "platform/gui/style.h"
#include "platform/gui/toggle_switch.h"
#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

using test::FrameDriver;
using test::last_item_rect;

TEST(ToggleSwitch, AClickFlipsTheBoundValueAndReportsTheChangeOnce) {
    FrameDriver driver;
    bool on = false;
    int changes = 0;
    ImRect rect;
    auto draw = [&] {
        if (toggle_switch("##switch", &on)) ++changes;
        rect = last_item_rect();
    };
    driver.frame(draw);
    // click presses and releases at the switch's centre; each click must flip `on` and make
    // toggle_switch return true exactly once.
    driver.click(rect.GetCenter(), draw);
    EXPECT_TRUE(on);
    EXPECT_EQ(changes, 1);
    driver.click(rect.GetCenter(), draw);
    EXPECT_FALSE(on);
    EXPECT_EQ(changes, 2);
}

TEST(ToggleSwitch, AClickBesideItChangesNothing) {
    FrameDriver driver;
    bool on = true;
    ImRect rect;
    auto draw = [&] {
        toggle_switch("##switch", &on);
        rect = last_item_rect();
    };
    driver.frame(draw);
    // The point is 5 points to the right of the switch, at its vertical centre.
    driver.click(ImVec2(rect.Max.x + 5.0F, rect.GetCenter().y), draw);
    EXPECT_TRUE(on);
}

TEST(Button, IsClickedOnReleaseOverIt) {
    FrameDriver driver;
    int clicks = 0;
    ImRect rect;
    auto draw = [&] {
        if (ImGui::Button("Apply")) ++clicks;
        rect = last_item_rect();
    };
    driver.frame(draw);
    // A frame with the pointer resting over the button comes before the press, so hovering is in
    // place when the button goes down.
    driver.move_pointer(rect.GetCenter());
    driver.frame(draw);
    driver.set_button(ImGuiMouseButton_Left, true);
    driver.frame(draw);
    EXPECT_EQ(clicks, 0) << "pressing alone is no click";
    driver.set_button(ImGuiMouseButton_Left, false);
    driver.frame(draw);
    EXPECT_EQ(clicks, 1);
}

TEST(SelectableButton, ClicksSelectTheTabTheyShow) {
    FrameDriver driver;
    int selected = 1;
    std::vector<ImRect> rects(2);
    auto draw = [&] {
        for (int i = 0; i < 2; ++i) {
            // Each tab is drawn selected when its index matches `selected`, and a click makes it
            // the selected one.
            if (selectable_button(i == 0 ? "Appearance" : "Features", selected == i)) selected = i;
            rects[i] = last_item_rect();
        }
    };
    driver.frame(draw);
    driver.click(rects[0].GetCenter(), draw);
    EXPECT_EQ(selected, 0);
    driver.click(rects[1].GetCenter(), draw);
    EXPECT_EQ(selected, 1);
}

TEST(AlertList, AClickedAlertGoesAndTheOthersStay) {
    FrameDriver driver;
    // The third alert has an empty message and a fully transparent colour, and must still survive
    // both clicks.
    std::vector<state::Alert> alerts = {
        {"Workspace does not exist.", state::AlertKind::Error, state::Color32{255, 128, 128, 255}},
        {"Failed to load the band detection model.\nRestart the app.\nYou may continue.", state::AlertKind::Warning,
         state::Color32{255, 255, 224, 255}},
        {"", state::AlertKind::Success, state::Color32{0, 0, 0, 0}},
    };
    // Points just inside the top of the first and the second alert, the
    // first being one line high.
    ImVec2 first;
    ImVec2 second;
    auto draw = [&] {
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImVec2 top = ImGui::GetCursorScreenPos();
        first = ImVec2(top.x + 20.0F, top.y + 2.0F);
        // The first alert is one line high: text line height plus frame padding above and below,
        // then item spacing to reach the second.
        second = ImVec2(first.x, first.y + ImGui::GetTextLineHeight() + 2.0F * style.FramePadding.y +
                                     style.ItemSpacing.y);
        AlertList{"main"}.show(alerts);
    };
    driver.frame(draw);
    // Clicking the warning removes only it; the error and the success alert stay in their order.
    driver.click(second, draw);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "Workspace does not exist.");
    EXPECT_EQ(alerts[1].kind, state::AlertKind::Success);
    driver.click(first, draw);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, state::AlertKind::Success);
}

TEST(Spinner, AsksForTheNextFrameAtOnce) {
    FrameDriver driver;
    driver.frame([] { spinner(); });
    ASSERT_TRUE(driver.ctx().repaint_delay().has_value());
    // A delay of zero asks for the next frame at once; a frame drawn without the spinner clears
    // the request.
    EXPECT_EQ(driver.ctx().repaint_delay()->count(), 0.0);
    driver.frame([] {});
    EXPECT_FALSE(driver.ctx().repaint_delay().has_value()) << "the request lasts one frame";
}

TEST(Style, SwitchingVisualsKeepsSizesAndIsSeenAsTheTheme) {
    FrameDriver driver;
    driver.frame([] {
        EXPECT_TRUE(style_is_dark()) << "ImGui starts dark";
        // set_visuals(false) switches to light colours, but the rounding set here must survive the
        // switch.
        ImGui::GetStyle().FrameRounding = 5.0F;
        set_visuals(false);
        EXPECT_FALSE(style_is_dark());
        EXPECT_EQ(ImGui::GetStyle().FrameRounding, 5.0F);
        set_visuals(true);
        EXPECT_TRUE(style_is_dark());
    });
}

}  // namespace
}  // namespace kst::gui
