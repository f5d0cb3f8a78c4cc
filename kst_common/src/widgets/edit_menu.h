#pragma once

#include "models/app.h"

namespace kst::widgets {

// The Edit menu of the menu bar: undo and redo of the open experiment
// through the application's undo history.
struct EditMenu {
    AppState& state;

    void ui();
};

// The keyboard shortcuts of undo (Control+Z) and redo (Control+Shift+Z),
// checked once per frame before anything is drawn, so that the whole frame
// shows the restored experiment. Each key-down of Z counts, auto-repeats
// included, at most once per frame; Super+Z does nothing.
void handle_undo_shortcuts(AppState& state);

}  // namespace kst::widgets
