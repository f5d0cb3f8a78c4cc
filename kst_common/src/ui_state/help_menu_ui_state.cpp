/*
 * Writes the help menu state as an empty record and reads text back only to check that it is a
 * well-formed record of its type.
 */
#include "ui_state/help_menu_ui_state.h"

#include "platform/notation/writer.h"
#include "ui_state/ui_state_memory.h"

namespace kst {

std::string HelpMenuUiState::to_text() const {
    notation::Writer writer;
    writer.begin_record().end_record();
    return writer.take_output();
}

std::expected<HelpMenuUiState, std::string> HelpMenuUiState::from_text(std::string_view text) {
    notation::Reader reader(text);
    // The callback returns false for every field name, so show_about is never read from text.
    auto read = ui_state::read_record_text(reader, kTypeName, [](std::string_view) -> notation::Result<bool> {
        return false;
    });
    if (!read) return std::unexpected(read.error());
    return HelpMenuUiState{};
}

}  // namespace kst
