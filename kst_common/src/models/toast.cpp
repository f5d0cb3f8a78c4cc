#include "models/toast.h"

#include <string>

#include "platform/log/log.h"

namespace kst {

Guarded<std::deque<state::Toast>>& TOASTS() {
    static Guarded<std::deque<state::Toast>> queue;
    return queue;
}

namespace toast {

std::string_view toast_msg(ToastCode code) {
    switch (code) {
        case 0: return "A event occurred.";
        case 1: return "Experiment Loaded";
        case 2: return "Experiment Saved";
        case 3: return "Experiment Closed";
        case 4: return "Experiment Created";
        case 5: return "Undo Performed";
        case 6: return "Redo Performed";
        case 7: return "Export Successful";
        case 11: return "Lane Removed";
        case 12: return "Lanes Removed";
        case 13: return "ROI Removed";
        case 14: return "ROIs Removed";
        case 15: return "ROI Moved";
        case 16: return "Reference ROI Created";
        case 17: return "Regions Detected";
        default: return "";
    }
}

void add_toast_from_code(ToastCode code) {
    state::Toast toast{.message = std::string(toast_msg(code))};
    auto lock = TOASTS().lock();
    if (lock.poisoned()) {
        log::warn("kst_common::models::toast", "Failed to lock TOASTS mutex to add toast.");
        return;
    }
    lock->push_back(std::move(toast));
}

}  // namespace toast
}  // namespace kst
