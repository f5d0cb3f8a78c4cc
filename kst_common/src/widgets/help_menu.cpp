/*
 * Builds the Help menu and its About window. The menu's addresses come from help_addresses,
 * computed once on the first frame the menu is open, and each entry hands its address to the
 * browser. Whether the About window is shown is a flag in HelpMenuUiState. That flag is loaded
 * from the context's UI memory at the start of each frame and saved back at its end, so it
 * persists between frames. The About window lists the log files found by log_files.
 */
#include "widgets/help_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "models/app.h"
#include "platform/browser/browser.h"
#include "platform/directory.h"
#include "platform/gui/items.h"
#include "platform/state/store.h"
#include "platform/gui/windows.h"
#include "platform/log/log.h"
#include "platform/text_escape.h"
#include "ui_state/help_menu_ui_state.h"
#include "ui_state/ui_state_memory.h"

namespace kst::widgets {
namespace {

constexpr std::string_view kTarget = "kst_common::widgets::help_menu";

// The folder of the running program; empty when it cannot be read.
std::filesystem::path program_folder() {
    std::error_code error;
    // Reads the /proc/self/exe link; on failure the empty result makes the README path simply
    // "README.md".
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

// An address entry: asks the browser once per click and leaves the menu open.
void address_entry(const char* label, const std::string& address) {
    // Keeps the menu open after the click, so several addresses can be opened in turn.
    ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
    const bool clicked = gui::menu_item(label);
    ImGui::PopItemFlag();
    if (!clicked) return;
    browser::open_url(address, [](const std::string& reason) {
        log::error(kTarget, "Failed to open browser: {}", reason);
    });
}

void about_window(const LogFileInfo* log_file_info, bool& show_about) {
    gui::show_centered_window("About", std::nullopt, [&] {
        ImGui::PushFont(gui::Context::current().fonts().heading);
        gui::label(kProductName);
        ImGui::PopFont();
        gui::label("Version: " + std::string(app_version()));
        const auto store_folder = state::storage_dir(kProductName);
        const std::string state_file = store_folder ? display_text(store_folder->native()) : "N/A";
        gui::label("State File: " + state_file);
        gui::label("Log Files:");
        const std::vector<std::string> files =
            log_file_info != nullptr ? log_files(log_file_info->dir, log_file_info->name) : std::vector<std::string>{};
        for (const std::string& file : files) gui::label("- " + file);
        if (files.empty()) gui::label("N/A");
        if (gui::button("Close")) show_about = false;
    });
}

}  // namespace

HelpAddresses help_addresses() {
    const std::string readme = browser::file_url(program_folder() / "README.md").value_or("");
    // The README address serves both the documentation and community entries, and it is empty when
    // file_url gives no address. The feedback address is a mailto link with no recipient; its
    // subject is the product, the version and "feedback", joined by %20-encoded spaces.
    return {readme, readme, "mailto:?subject=" + std::string(kProductName) + "%20" + std::string(app_version()) + "%20feedback"};
}

std::vector<std::string> log_files(const std::filesystem::path& dir, std::string_view name) {
    auto entries = list_directory(dir);
    if (!entries) {
        log::error(kTarget, "Failed to read log directory: {}", entries.error().text());
        return {};
    }
    std::vector<std::string> files;
    for (const DirectoryEntry& entry : *entries) {
        // Entries that could not be read are skipped without being logged or listed.
        if (!entry) continue;
        log::info(kTarget, "Log file: {}", debug_quoted(entry->native()));
        const std::string file_name = entry->filename().native();
        if (is_valid_utf8(file_name) && file_name.starts_with(name)) files.push_back(display_text(entry->native()));
    }
    return files;
}

void HelpMenu::ui(gui::Context& ctx) {
    HelpMenuUiState state = ui_state::load_from_mem<HelpMenuUiState>(ctx).value_or(HelpMenuUiState{});
    if (gui::begin_menu("Help")) {
        // The program does not move while it runs: its addresses are made once.
        static const HelpAddresses addresses = help_addresses();
        address_entry("Documentation", addresses.documentation);
        address_entry("Community Forum", addresses.community_forum);
        address_entry("Submit Feedback", addresses.feedback);
        if (gui::menu_item("About")) state.show_about = true;
        ImGui::EndMenu();
    }
    if (state.show_about) about_window(log_file_info, state.show_about);
    ui_state::save_to_mem(state, ctx);
}

}  // namespace kst::widgets
