#include "widgets/page.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "models/alert.h"
#include "models/toast.h"
#include "platform/gui/alert_list.h"
#include "platform/gui/items.h"
#include "platform/gui/labels.h"
#include "platform/gui/panels.h"
#include "platform/gui/spinner.h"
#include "platform/gui/toast_list.h"
#include "ui_state/explorer_panel_ui_state.h"
#include "ui_state/page_ui_state.h"
#include "ui_state/ui_state_memory.h"
#include "widgets/edit_menu.h"
#include "widgets/experiment_central.h"
#include "widgets/explorer_panel.h"
#include "widgets/file_menu.h"
#include "widgets/help_menu.h"
#include "widgets/settings_dialog.h"
#include "widgets/status_bar.h"

namespace kst::widgets {
namespace {

constexpr float kExplorerMinWidth = 96.0F;
constexpr float kSpinnerHalfHeight = 24.0F;
constexpr std::size_t kMaxToasts = 3;
constexpr float kSettingsWidth = 600.0F;
constexpr float kSettingsHeight = 400.0F;

// The menu bar along the top of the window; the panels below it share
// what remains.
void menu_bar(AppState& state, const LogFileInfo* log_file_info, gui::Context& ctx, bool& show_settings) {
    if (!ImGui::BeginMainMenuBar()) return;
    const float height = ImGui::GetWindowHeight();
    FileMenu{state}.ui();
    EditMenu{state}.ui();
    if (gui::menu_item("Settings")) show_settings = true;
    gui::hover_text("Open settings dialog");
    HelpMenu{log_file_info}.ui(ctx);
    ImGui::EndMainMenuBar();
    ctx.screen().take_top(height);
}

void status_bar(const AppState& state, gui::Context& ctx) {
    gui::PanelOptions bottom;
    bottom.edge = gui::Edge::Bottom;
    gui::show_panel(ctx.screen(), "bottom_panel", bottom,
                    [&] { StatusBar{state.stats, state.last_change, state.last_saved}.ui(); });
}

// The explorer in a resizable left panel. Its width is remembered only when
// the drawn width differs from the remembered one by more than a point.
void explorer_panel(Experiment& experiment, gui::Context& ctx) {
    const float width = ui_state::load_from_ctx<ExplorerPanelUiState>(ctx).value_or(ExplorerPanelUiState{}).width;
    gui::PanelOptions left;
    left.edge = gui::Edge::Left;
    left.resizable = true;
    left.default_width = width;
    left.min_width = std::min(kExplorerMinWidth, width);
    const ImRect drawn = gui::show_panel(ctx.screen(), "left_panel", left, [&] {
        ExplorerPanel{experiment.current_tab, experiment.data.images}.ui();
    });
    if (std::abs(drawn.GetWidth() - width) > 1.0F) ui_state::save_to_ctx(ExplorerPanelUiState{drawn.GetWidth()}, ctx);
}

// A spinner centred across the panel, half-way down, while an experiment is
// being opened.
void loading_spinner() {
    const float space = std::round((ImGui::GetContentRegionAvail().y * 0.5F - kSpinnerHalfHeight) * 32.0F) / 32.0F;
    ImGui::Dummy(ImVec2(0.0F, std::max(space, 0.0F)));
    const float size = ImGui::GetFrameHeight();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((ImGui::GetContentRegionAvail().x - size) * 0.5F, 0.0F));
    gui::spinner();
}

// The alerts and toasts are drawn only when their lists are free: a busy or
// poisoned list waits for a later frame.
void alerts() {
    if (auto list = ALERTS().try_lock()) gui::AlertList{"main"}.show(**list);
}

void toasts() {
    if (auto queue = TOASTS().try_lock()) gui::ToastList{"toasts_main", kMaxToasts}.show(**queue);
}

void central_panel(AppState& state, gui::Context& ctx, bool& show_settings) {
    gui::show_central_panel(ctx.screen(), "central_panel", [&] {
        alerts();
        if (state.current_experiment) ExperimentCentral{*state.current_experiment}.ui();
        else if (state.load_state == AppLoadState::Loading) loading_spinner();
        SettingsDialog{show_settings, kSettingsWidth, kSettingsHeight}.show(ctx);
        toasts();
    });
}

}  // namespace

void Page::show(AppState& state, const LogFileInfo* log_file_info, gui::Context& ctx) {
    bool show_settings = ui_state::load_from_ctx<PageUiState>(ctx).value_or(PageUiState{}).show_settings;
    handle_undo_shortcuts(state);
    menu_bar(state, log_file_info, ctx, show_settings);
    status_bar(state, ctx);
    if (state.current_experiment) explorer_panel(*state.current_experiment, ctx);
    central_panel(state, ctx, show_settings);
    ui_state::save_to_ctx(PageUiState{show_settings}, ctx);
}

}  // namespace kst::widgets
