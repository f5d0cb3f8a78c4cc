#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kst {

// The width of the explorer panel in points; kept once per window.
struct ExplorerPanelUiState {
    static constexpr std::string_view kKeyText = "explorer_panel_ui_state";
    static constexpr std::string_view kTypeName = "ExplorerPanelUiState";

    float width = 150.0F;

    // (width:150.0)
    [[nodiscard]] std::string to_text() const;
    static std::expected<ExplorerPanelUiState, std::string> from_text(std::string_view text);

    friend bool operator==(const ExplorerPanelUiState&, const ExplorerPanelUiState&) = default;
};

}  // namespace kst
