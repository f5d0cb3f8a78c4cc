#include "widgets/edit_menu.h"

#include <imgui.h>

#include "models/toast.h"
#include "platform/gui/items.h"

namespace kst::widgets {
namespace {

// Puts a state of the history in place of the open experiment. The history
// keeps no pixels: the shown image keeps those it had when it stays the
// same file, and is decoded again otherwise. A text field being edited (the
// experiment's name) would write its own copy of the text back over the
// restored one: it takes up the restored text instead.
void restore(AppState& state, const std::optional<Experiment>& restored) {
    std::optional<Experiment> before = std::move(state.current_experiment);
    state.current_experiment = restored;
    if (before && state.current_experiment) state.current_experiment->take_shown_pixels(*before);
    gui::reload_text_fields();
}

// Goes back to the previous state of the history, if any, and confirms it
// with a toast.
void undo(AppState& state) {
    const auto* restored = state.undoer.undo(state.current_experiment);
    if (restored == nullptr) return;
    restore(state, *restored);
    toast::add_toast_from_code(ToastCode::UndoPerformed);
}

void redo(AppState& state) {
    const auto* restored = state.undoer.redo(state.current_experiment);
    if (restored == nullptr) return;
    restore(state, *restored);
    toast::add_toast_from_code(ToastCode::RedoPerformed);
}

}  // namespace

void EditMenu::ui() {
    if (!gui::begin_menu("Edit")) return;
    const bool undo_clicked =
        gui::menu_item("\u27F2 Undo", nullptr, false, state.undoer.has_undo(state.current_experiment));
    const bool redo_clicked =
        gui::menu_item("\u27F3 Redo", nullptr, false, state.undoer.has_redo(state.current_experiment));
    if (undo_clicked) undo(state);
    if (redo_clicked) redo(state);
    ImGui::EndMenu();
}

void handle_undo_shortcuts(AppState& state) {
    const ImGuiIO& io = ImGui::GetIO();
    if (!io.KeyCtrl || !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z), true)) return;
    if (!io.KeyShift) undo(state);
    else redo(state);
}

}  // namespace kst::widgets
