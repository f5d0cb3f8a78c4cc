#pragma once

#include "models/app.h"
#include "models/log_file_info.h"
#include "platform/gui/context.h"

namespace kst::widgets {

// The whole window, drawn once per frame; every user action of the frame is
// applied while it draws.
struct Page {
    void show(AppState& state, const LogFileInfo* log_file_info, gui::Context& ctx);
};

}  // namespace kst::widgets
