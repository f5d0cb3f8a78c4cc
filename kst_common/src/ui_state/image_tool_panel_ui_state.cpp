/*
 * Stores the image tool panel width through the shared width-record helpers, handing the reader
 * the type name and the struct's default width of 150.0.
 */
#include "ui_state/image_tool_panel_ui_state.h"

#include "ui_state/width_record.h"

namespace kst {

std::string ImageToolPanelUiState::to_text() const { return ui_state::width_record_text(width); }

std::expected<ImageToolPanelUiState, std::string> ImageToolPanelUiState::from_text(std::string_view text) {
    const std::expected<float, std::string> width = ui_state::read_width_record(text, kTypeName, ImageToolPanelUiState{}.width);
    if (!width) return std::unexpected(width.error());
    return ImageToolPanelUiState{*width};
}

}  // namespace kst
