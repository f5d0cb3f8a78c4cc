#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kst {

// The width of the image tool panel in points; kept per UI region.
struct ImageToolPanelUiState {
    static constexpr std::string_view kKeyText = "image_tool_panel_ui_state";
    static constexpr std::string_view kTypeName = "ImageToolPanelUiState";

    float width = 150.0F;

    // (width:150.0)
    [[nodiscard]] std::string to_text() const;
    static std::expected<ImageToolPanelUiState, std::string> from_text(std::string_view text);

    friend bool operator==(const ImageToolPanelUiState&, const ImageToolPanelUiState&) = default;
};

}  // namespace kst
