/*
 * Stores the settings dialog's active tab and theme as a two-field record, with the tab spelled as
 * an identifier that tab_name writes and read_tab parses back.
 */
#include "ui_state/settings_dialog_ui_state.h"

#include "platform/notation/writer.h"
#include "ui_state/ui_state_memory.h"

namespace kst {
namespace {

std::string_view tab_name(SettingsDialogTab tab) {
    // Any tab other than Appearance is written as Features.
    return tab == SettingsDialogTab::Appearance ? "Appearance" : "Features";
}

notation::Result<bool> read_tab(notation::Reader& reader, SettingsDialogTab& tab) {
    const notation::Result<std::string_view> name = reader.identifier();
    if (!name) return std::unexpected(name.error());
    // An unknown name fails with a reader error that cites both accepted names and leaves tab
    // unchanged.
    if (*name == "Appearance") tab = SettingsDialogTab::Appearance;
    else if (*name == "Features") tab = SettingsDialogTab::Features;
    else return std::unexpected(reader.error("unknown tab `" + std::string(*name) + "`, expected `Appearance` or `Features`"));
    return true;
}

}  // namespace

std::string SettingsDialogUiState::to_text() const {
    notation::Writer writer;
    writer.begin_record();
    writer.field("active_tab").identifier(tab_name(active_tab));
    writer.field("theme_is_dark").boolean(theme_is_dark);
    writer.end_record();
    return writer.take_output();
}

std::expected<SettingsDialogUiState, std::string> SettingsDialogUiState::from_text(std::string_view text) {
    SettingsDialogUiState state;
    notation::Reader reader(text);
    // Each handler reads its value from the shared reader, and names other than the two fields
    // return false; fields absent from the text keep the struct's defaults.
    auto read = ui_state::read_record_text(reader, kTypeName, [&](std::string_view field) -> notation::Result<bool> {
        if (field == "active_tab") return read_tab(reader, state.active_tab);
        if (field == "theme_is_dark") return reader.read_into(state.theme_is_dark);
        return false;
    });
    if (!read) return std::unexpected(read.error());
    return state;
}

}  // namespace kst
