#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kst {

// Whether the About window is open; kept per UI region. The flag lives only
// while the program runs: the stored text has no fields, so the window is
// closed after every start.
struct HelpMenuUiState {
    static constexpr std::string_view kKeyText = "help_menu_ui_state";
    static constexpr std::string_view kTypeName = "HelpMenuUiState";

    bool show_about = false;

    // Always ().
    [[nodiscard]] std::string to_text() const;
    // Any well-formed record reads as the About window closed.
    static std::expected<HelpMenuUiState, std::string> from_text(std::string_view text);

    friend bool operator==(const HelpMenuUiState&, const HelpMenuUiState&) = default;
};

}  // namespace kst
