#pragma once

#include <vector>

#include "platform/state/notification_records.h"

namespace kst::gui {

// Warnings and errors drawn one below the other at the cursor of the current
// window, across its width, each filled with its colour. An alert stays
// until the user clicks it away.
struct AlertList {
    const char* id = "alerts";

    // Draws every alert and removes the ones clicked in this frame.
    void show(std::vector<state::Alert>& alerts) const;
};

}  // namespace kst::gui
