#include "widgets/page.h"

namespace kst::widgets {

// Draws nothing yet: the menus, panels and notifications come next.
void Page::show(AppState& state, const LogFileInfo* log_file_info, gui::Context& ctx) {
    (void)state;
    (void)log_file_info;
    (void)ctx;
}

}  // namespace kst::widgets
