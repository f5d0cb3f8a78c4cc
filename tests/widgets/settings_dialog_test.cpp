/*
 * Tests draw the settings dialog through a frame driver, with the open flag held in DialogHarness
 * and bound into each SettingsDialog so that Done can clear it. Widget memory, read through
 * stored(), carries the active tab across reopening and, once its records are copied into a new
 * harness, across a restart. Other tests check that only Done closes the window and that it cannot
 * be moved or resized. They also cover the feature switch writing its setting and loading the
 * model, and the hover timing of the information popup.
 */
#include "widgets/settings_dialog.h"

#include <gtest/gtest.h>

#include "image_processing/band_detection_model.h"
#include "models/settings.h"
#include "platform/gui/style.h"
#include "ui_state/ui_state_memory.h"
#include "ui_support/frame_driver.h"

namespace kst::widgets {
namespace {

using test::FrameDriver;

// The dialog as the page draws it, with its open flag.
struct DialogHarness {
    FrameDriver driver;
    bool show_settings = true;
    // 600 is the content width that the window-size check below expects, plus padding on both
    // sides.
    std::function<void()> draw = [this] { SettingsDialog{show_settings, 600.0F, 400.0F}.show(driver.ctx()); };

    [[nodiscard]] SettingsDialogUiState stored() {
        // Without a stored record this gives a default state, so comparisons work before anything
        // has been written.
        return ui_state::load_from_ctx<SettingsDialogUiState>(driver.ctx()).value_or(SettingsDialogUiState{});
    }
    // Two frames: a new window measures itself in its first.
    void open() {
        show_settings = true;
        driver.frames(2, draw);
    }
};

TEST(SettingsDialog, ClosedItDrawsNothingAndLeavesTheThemeAlone) {
    DialogHarness dialog;
    dialog.show_settings = false;
    // Light visuals are set first, so the test can show that a closed dialog neither draws items,
    // stores a record nor switches to the dark theme.
    dialog.driver.frame([] { gui::set_visuals(false); });
    dialog.driver.frames(2, dialog.draw);
    EXPECT_TRUE(dialog.driver.items().empty());
    EXPECT_FALSE(gui::style_is_dark());
    EXPECT_FALSE(ui_state::load_from_ctx<SettingsDialogUiState>(dialog.driver.ctx()));
}

TEST(SettingsDialog, FirstOpenShowsTheFeaturesTabAndTheDarkTheme) {
    DialogHarness dialog;
    // The light style set here is replaced by dark on first open, and the features tab is shown
    // rather than appearance.
    dialog.driver.frame([] { gui::set_visuals(false); });
    dialog.open();
    EXPECT_TRUE(gui::style_is_dark());
    EXPECT_TRUE(dialog.driver.find_item("AI Band Detection"));
    EXPECT_FALSE(dialog.driver.find_item("Theme:"));
    EXPECT_TRUE(dialog.driver.find_item("Done"));
}

TEST(SettingsDialog, ThemeChangesInTheSameFrameAndTabAndThemeSurviveReopeningAndARestart) {
    DialogHarness dialog;
    dialog.open();
    dialog.driver.click_item("Appearance", dialog.draw);
    ASSERT_TRUE(dialog.driver.find_item("Theme:"));
    // A tab switch is written to widget memory in the frame of the click.
    EXPECT_EQ(dialog.stored().active_tab, SettingsDialogTab::Appearance);

    // The switch flips on the button's release, the last frame of a click;
    // the style is light right after that frame's drawing.
    bool light_in_the_frame_of_the_click = false;
    dialog.driver.click(dialog.driver.find_item("##theme")->rect.GetCenter(), [&] {
        dialog.draw();
        light_in_the_frame_of_the_click = !gui::style_is_dark();
    });
    EXPECT_TRUE(light_in_the_frame_of_the_click);

    dialog.driver.click_item("Done", dialog.draw);
    EXPECT_FALSE(dialog.show_settings);
    EXPECT_FALSE(dialog.driver.find_item("Done"));
    // The record pairs the Appearance tab with false, alongside the light style still in use.
    EXPECT_EQ(dialog.stored(), (SettingsDialogUiState{SettingsDialogTab::Appearance, false}))
        << "written in the frame of the click too";
    EXPECT_FALSE(gui::style_is_dark()) << "the theme stays after closing";

    dialog.open();
    EXPECT_TRUE(dialog.driver.find_item("Theme:"));
    EXPECT_FALSE(gui::style_is_dark());

    // A restart: a new window gets the stored widget memory and the
    // toolkit's default (dark) style until the dialog is shown.
    DialogHarness restarted;
    restarted.show_settings = false;
    // Only the widget memory records cross over. The frame with the dialog closed shows the dark
    // style, and opening then applies the stored light theme and tab.
    restarted.driver.ctx().memory().restore(dialog.driver.ctx().memory().stored_records());
    restarted.driver.frame(restarted.draw);
    EXPECT_TRUE(gui::style_is_dark());
    restarted.open();
    EXPECT_FALSE(gui::style_is_dark());
    EXPECT_TRUE(restarted.driver.find_item("Theme:"));
}

TEST(SettingsDialog, TheWindowStaysWhereItIsAndOnlyDoneClosesIt) {
    DialogHarness dialog;
    dialog.open();
    const ImRect done = dialog.driver.find_item("Done")->rect;
    const ImGuiWindow* window = ImGui::FindWindowByName("Settings");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.x, 600.0F + 2.0F * ImGui::GetStyle().WindowPadding.x);
    // Drag the title bar and the bottom-right corner, press Escape, click
    // outside the window.
    const ImVec2 title(window->Pos.x + 60.0F, window->Pos.y + 5.0F);
    const ImVec2 corner(window->Pos.x + window->Size.x - 2.0F, window->Pos.y + window->Size.y - 2.0F);
    // Each drag runs over 5 steps. After the resize, the move, Escape and the outside click, the
    // flag is still set, Done has not moved and the width is unchanged.
    dialog.driver.drag(corner, ImVec2(corner.x + 100.0F, corner.y + 100.0F), 5, dialog.draw);
    dialog.driver.drag(title, ImVec2(title.x - 200.0F, title.y - 100.0F), 5, dialog.draw);
    dialog.driver.press_key(ImGuiKey_Escape, dialog.draw);
    dialog.driver.click(ImVec2(20.0F, 20.0F), dialog.draw);
    EXPECT_TRUE(dialog.show_settings);
    ASSERT_TRUE(dialog.driver.find_item("Done"));
    EXPECT_EQ(dialog.driver.find_item("Done")->rect.Min, done.Min);
    EXPECT_EQ(window->Size.x, 600.0F + 2.0F * ImGui::GetStyle().WindowPadding.x);
}

TEST(SettingsDialog, TheFeatureSwitchWritesTheSettingAndSwitchingOnLoadsTheModel) {
    // The feature starts on, so the first click turns it off. The model and its load state are
    // process-wide, and the checks read them with try_lock().value(), which expects no other
    // holder.
    settings::set_feature_enabled(Feature::AiBandDetection, true);
    DialogHarness dialog;
    dialog.open();
    dialog.driver.click_item("##feature", dialog.draw);
    EXPECT_FALSE(settings::feature_enabled(Feature::AiBandDetection));
    EXPECT_FALSE(BAND_DETECTION_MODEL().try_lock().value()->has_value()) << "switching off loads nothing";

    // Switching on loads the model within the click's frames: right after, the model is present
    // and its load state reads Loaded.
    dialog.driver.click_item("##feature", dialog.draw);
    EXPECT_TRUE(settings::feature_enabled(Feature::AiBandDetection));
    EXPECT_TRUE(BAND_DETECTION_MODEL().try_lock().value()->has_value());
    EXPECT_EQ(**BAND_DETECTION_MODEL_LOAD_STATE().try_lock(), ModelLoadState::Loaded);

    // Switching off again leaves the loaded model in place.
    dialog.driver.click_item("##feature", dialog.draw);
    EXPECT_TRUE(BAND_DETECTION_MODEL().try_lock().value()->has_value()) << "switching off keeps a loaded model";
}

TEST(SettingsDialog, TheInformationPopupOpensOneFrameAfterHoverAndClosesOneFrameAfterLeaving) {
    const char* description =
        "Enable or disable support for AI band detection. When off, the traditional hueristic algorithm is used.";
    DialogHarness dialog;
    dialog.open();
    // The icon's rect anchors the popup checks below: the popup must start at least 5 points right
    // of the icon and be at most 250 points wide.
    const ImRect icon = dialog.driver.find_item("\u2139")->rect;
    EXPECT_FALSE(dialog.driver.find_item(description));

    // Hovering opens the popup in one frame and draws it from the next. After leaving, it is drawn
    // for one more frame and then gone.
    dialog.driver.move_pointer(icon.GetCenter());
    dialog.driver.frame(dialog.draw);
    EXPECT_FALSE(dialog.driver.find_item(description)) << "opened in this frame, drawn from the next";
    dialog.driver.frame(dialog.draw);
    ASSERT_TRUE(dialog.driver.find_item(description));
    const ImRect popup = dialog.driver.find_item(description)->rect;
    EXPECT_GE(popup.Min.x, icon.Max.x + 5.0F);
    EXPECT_LE(popup.GetWidth(), 250.0F);
    dialog.driver.frame(dialog.draw);
    EXPECT_TRUE(dialog.driver.find_item(description)) << "stays while hovered";

    dialog.driver.move_pointer(ImVec2(icon.Min.x - 200.0F, icon.Min.y));
    dialog.driver.frame(dialog.draw);
    EXPECT_TRUE(dialog.driver.find_item(description)) << "drawn one last frame";
    dialog.driver.frame(dialog.draw);
    EXPECT_FALSE(dialog.driver.find_item(description));
}

}  // namespace
}  // namespace kst::widgets
