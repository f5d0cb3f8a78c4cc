/*
 * Writes and reads the settings-dialog flag as a one-field record through the shared record
 * reader.
 */
#include "ui_state/page_ui_state.h"

#include "platform/notation/writer.h"
#include "ui_state/ui_state_memory.h"

namespace kst {

std::string PageUiState::to_text() const {
    notation::Writer writer;
    writer.begin_record().field("show_settings").boolean(show_settings).end_record();
    return writer.take_output();
}

std::expected<PageUiState, std::string> PageUiState::from_text(std::string_view text) {
    PageUiState state;
    notation::Reader reader(text);
    // The callback reads from the same reader that read_record_text walks, so a value is taken
    // right after its field name; show_settings stays false unless that field is read.
    auto read = ui_state::read_record_text(reader, kTypeName, [&](std::string_view field) -> notation::Result<bool> {
        if (field == "show_settings") return reader.read_into(state.show_settings);
        return false;
    });
    if (!read) return std::unexpected(read.error());
    return state;
}

}  // namespace kst
