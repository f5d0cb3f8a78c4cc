#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kst {

// The tabs of the settings dialog.
enum class SettingsDialogTab : std::uint8_t { Appearance = 0, Features = 1 };

// The settings dialog's selected tab and colour theme; kept once per window.
struct SettingsDialogUiState {
    static constexpr std::string_view kKeyText = "settings_dialog_ui_state";
    static constexpr std::string_view kTypeName = "SettingsDialogUiState";

    SettingsDialogTab active_tab = SettingsDialogTab::Features;
    bool theme_is_dark = true;

    // (active_tab:Features,theme_is_dark:true)
    [[nodiscard]] std::string to_text() const;
    static std::expected<SettingsDialogUiState, std::string> from_text(std::string_view text);

    friend bool operator==(const SettingsDialogUiState&, const SettingsDialogUiState&) = default;
};

}  // namespace kst
