#include "widgets/settings_dialog.h"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "image_processing/band_detection_model.h"
#include "models/settings.h"
#include "platform/gui/buttons.h"
#include "platform/gui/items.h"
#include "platform/gui/labels.h"
#include "platform/gui/panels.h"
#include "platform/gui/style.h"
#include "platform/gui/toggle_switch.h"
#include "platform/gui/windows.h"
#include "ui_state/ui_state_memory.h"

namespace kst::widgets {
namespace {

// A feature as the Features tab lists it.
struct FeatureRow {
    Feature feature;
    const char* title;
    const char* description;
};

constexpr FeatureRow kFeatureRows[] = {
    {Feature::AiBandDetection, "AI Band Detection",
     "Enable or disable support for AI band detection. When off, the traditional hueristic algorithm is used."},
};

constexpr const char* kInformationSign = "\u2139";
constexpr float kPopupGap = 5.0F;
constexpr float kPopupTopSpace = 4.0F;
constexpr float kPopupMaxWidth = 250.0F;
constexpr float kMinTabPanelWidth = 96.0F;

void apply_theme(bool dark) {
    if (gui::style_is_dark() != dark) gui::set_visuals(dark);
}

void tab_buttons(SettingsDialogUiState& state) {
    if (gui::selectable_button("Appearance", state.active_tab == SettingsDialogTab::Appearance)) {
        state.active_tab = SettingsDialogTab::Appearance;
    }
    gui::hover_text("Switch to Appearance settings");
    ImGui::Separator();
    if (gui::selectable_button("Features", state.active_tab == SettingsDialogTab::Features)) {
        state.active_tab = SettingsDialogTab::Features;
    }
    gui::hover_text("Switch to Features settings");
}

void appearance_row(SettingsDialogUiState& state) {
    ImGui::AlignTextToFramePadding();
    gui::label("Theme:");
    ImGui::SameLine();
    gui::label("Light");
    ImGui::SameLine();
    // The new theme shows in this very frame.
    if (gui::toggle_switch("##theme", &state.theme_is_dark)) gui::set_visuals(state.theme_is_dark);
    ImGui::SameLine();
    gui::label("Dark");
    gui::hover_text("Toggle between light and dark themes.");
}

// The description beside the icon at `icon`: 5 points to its right, level
// with its top, above everything else. Its size is set from the text, so it
// shows in the very frame it is first drawn (ImGui hides a window that
// measures itself for one frame).
void draw_information_popup(ImGuiID id, const ImRect& icon, const char* description) {
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    const float wrap = kPopupMaxWidth - 2.0F * padding.x;
    const ImVec2 text = ImGui::CalcTextSize(description, nullptr, false, wrap);
    ImGui::SetNextWindowPos(ImVec2(icon.Max.x + kPopupGap, icon.Min.y + kPopupTopSpace));
    ImGui::SetNextWindowSize(ImVec2(text.x + 2.0F * padding.x, text.y + 2.0F * padding.y));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs;
    const std::string name = "##info_popup_" + std::to_string(id);
    if (ImGui::Begin(name.c_str(), nullptr, kFlags)) {
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
        gui::label(description);
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
    ImGui::PopStyleColor();
}

// The ℹ icon of a feature and its description popup. The popup opens in the
// frame after the icon is hovered, clicked or focused (so it is drawn from
// the next frame on) and, once open, stays while the icon is hovered or
// clicked and is drawn one last frame after that.
void information_icon(gui::Context& ctx, const FeatureRow& row) {
    ImGui::PushID("info_popup");
    const ImGuiID popup_id = ImGui::GetID(row.title);
    ImGui::PopID();

    ImGui::PushFont(ctx.fonts().body);
    const ImVec2 size = ImGui::CalcTextSize(kInformationSign);
    // On the text line of the row's labels.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##info", size);
    gui::note_item(kInformationSign);
    const bool active = clicked || ImGui::IsItemHovered();
    const bool focused = ImGui::IsItemFocused();
    const ImRect icon(min, ImVec2(min.x + size.x, min.y + size.y));
    ImGui::GetWindowDrawList()->AddText(min, ImGui::GetColorU32(gui::hyperlink_color()), kInformationSign);
    ImGui::PopFont();

    const bool* open = ctx.memory().get_temp<bool>(popup_id);
    if (open == nullptr || !*open) {
        if (active || focused) ctx.memory().insert_temp(popup_id, true);
        return;
    }
    if (!active) ctx.memory().insert_temp(popup_id, false);
    draw_information_popup(popup_id, icon, row.description);
}

void features_rows(gui::Context& ctx) {
    for (const FeatureRow& row : kFeatureRows) {
        ImGui::PushID(static_cast<int>(row.feature));
        bool enabled = settings::feature_enabled(row.feature);
        if (gui::toggle_switch("##feature", &enabled)) {
            settings::set_feature_enabled(row.feature, enabled);
            // Switching on loads the model at once if it is not loaded yet;
            // a failure shows in the model state of the status bar.
            if (enabled) (void)band_detection_model::try_load();
        }
        ImGui::SameLine();
        ImGui::AlignTextToFramePadding();
        gui::label(row.title);
        ImGui::SameLine(0.0F, ImGui::GetStyle().ItemSpacing.x + 4.0F);
        information_icon(ctx, row);
        ImGui::PopID();
    }
}

// The tab buttons' panel is as wide as its widest button, as far as the
// dialog allows.
float tab_panel_width(float dialog_width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float widest = std::max(ImGui::CalcTextSize("Appearance").x, ImGui::CalcTextSize("Features").x);
    const float width = widest + 2.0F * style.FramePadding.x + 2.0F * style.WindowPadding.x;
    return std::min(std::max(width, kMinTabPanelWidth), dialog_width);
}

}  // namespace

void SettingsDialog::show(gui::Context& ctx) {
    if (!show_settings) return;
    SettingsDialogUiState state = ui_state::load_from_ctx<SettingsDialogUiState>(ctx).value_or(SettingsDialogUiState{});
    apply_theme(state.theme_is_dark);

    const ImVec2 size(width, height);
    gui::show_centered_window("Settings", size, [&] {
        gui::PanelRegion region = gui::PanelRegion::claim(size);
        gui::PanelOptions bottom;
        bottom.edge = gui::Edge::Bottom;
        gui::show_panel(region, "settings_bottom_panel", bottom, [&] {
            const float button_width = ImGui::CalcTextSize("Done").x + 2.0F * ImGui::GetStyle().FramePadding.x;
            ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - button_width));
            if (gui::button("Done")) show_settings = false;
        });
        gui::PanelOptions left;
        left.edge = gui::Edge::Left;
        left.resizable = true;
        left.default_width = tab_panel_width(width);
        left.min_width = kMinTabPanelWidth;
        gui::show_panel(region, "settings_left_panel", left, [&] { tab_buttons(state); });
        gui::show_central_panel(region, "settings_central_panel", [&] {
            if (state.active_tab == SettingsDialogTab::Appearance) appearance_row(state);
            else features_rows(ctx);
        });
    });

    ui_state::save_to_ctx(state, ctx);
}

}  // namespace kst::widgets
