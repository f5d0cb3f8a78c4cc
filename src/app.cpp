/*
 * Restores AppState from the store at start, draws the page between the state's start and end
 * hooks each frame, and saves it under the same key.
 */
#include "app.h"

#include <chrono>

#include "platform/time.h"
#include "widgets/page.h"

namespace kst {

Kestrane::Kestrane(gui::CreationContext& creation, const LogFileInfo* log_file_info) : log_file_info_(log_file_info) {
    // Without a store on_load is skipped too, leaving the state as default-constructed.
    if (creation.store == nullptr) return;
    if (std::optional<AppState> restored = creation.store->get<AppState>(kAppStateKey)) state_ = std::move(*restored);
    state_.on_load();
}

void Kestrane::update(gui::Context& ctx, gui::Frame& frame) {
    state_.on_update_start(time::now_utc());
    widgets::Page{}.show(state_, log_file_info_, ctx);
    state_.on_update_end(gui::Context::input_time(), frame.store, time::now_utc());
    ctx.request_repaint_after(std::chrono::seconds(1));
}

void Kestrane::save(state::Store& store) { store.set(kAppStateKey, state_); }

}  // namespace kst
