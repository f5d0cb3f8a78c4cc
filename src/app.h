#pragma once

#include "models/app.h"
#include "models/log_file_info.h"
#include "platform/gui/window_shell.h"

namespace kst {

// The application object the window shell runs: it owns the application
// state and draws the page once per frame.
class Kestrane final : public gui::App {
public:
    // Restores the state from the store entry "app" (the default state when
    // the entry is missing or unreadable) and runs on_load before the first
    // frame. Without a store the default state is used and nothing is loaded.
    Kestrane(gui::CreationContext& creation, const LogFileInfo* log_file_info);

    // on_update_start, the page, on_update_end, then a redraw within 1 s so
    // that the bookkeeping runs without input too.
    void update(gui::Context& ctx, gui::Frame& frame) override;
    // Writes the state into the store entry "app".
    void save(state::Store& store) override;

    [[nodiscard]] AppState& state() { return state_; }

private:
    AppState state_;
    const LogFileInfo* log_file_info_;  // the start-up body's, outlives the window
};

}  // namespace kst
