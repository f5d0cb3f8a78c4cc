/*
 * Holds the process-wide queue of pending toasts and turns fixed toast codes into queued messages.
 * toast_msg looks up the text of a code, and add_toast_from_code copies that text into a toast and
 * appends it to the queue under the queue's lock.
 */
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
        case ToastCode::Event: return "A event occurred.";
        case ToastCode::ExperimentLoaded: return "Experiment Loaded";
        case ToastCode::ExperimentSaved: return "Experiment Saved";
        case ToastCode::ExperimentClosed: return "Experiment Closed";
        case ToastCode::ExperimentCreated: return "Experiment Created";
        case ToastCode::UndoPerformed: return "Undo Performed";
        case ToastCode::RedoPerformed: return "Redo Performed";
        case ToastCode::ExportSuccessful: return "Export Successful";
        case ToastCode::LaneRemoved: return "Lane Removed";
        case ToastCode::LanesRemoved: return "Lanes Removed";
        case ToastCode::RoiRemoved: return "ROI Removed";
        case ToastCode::RoisRemoved: return "ROIs Removed";
        case ToastCode::RoiMoved: return "ROI Moved";
        case ToastCode::ReferenceRoiCreated: return "Reference ROI Created";
        case ToastCode::RegionsDetected: return "Regions Detected";
    }
    // Codes 8 to 10 have no enumerator, so they land here, as does any other number cast to
    // ToastCode.
    return "";
}

void add_toast_from_code(ToastCode code) {
    // The message is copied into an owned string before locking, so the lock is held only for the
    // push.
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
