#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/state/notification_records.h"
#include "platform/guarded.h"

namespace kst {

// The fixed toast messages, by the numbers they are known by.
enum class ToastCode : std::uint8_t {
    Event = 0,
    ExperimentLoaded = 1,
    ExperimentSaved = 2,
    ExperimentClosed = 3,
    ExperimentCreated = 4,
    UndoPerformed = 5,
    RedoPerformed = 6,
    ExportSuccessful = 7,
    LaneRemoved = 11,
    LanesRemoved = 12,
    RoiRemoved = 13,
    RoisRemoved = 14,
    RoiMoved = 15,
    ReferenceRoiCreated = 16,
    RegionsDetected = 17,
};

// The queue of toasts waiting to be drawn; made on first use, empty at start.
Guarded<std::deque<state::Toast>>& TOASTS();

namespace toast {

// The message of a code; empty for codes outside the table.
std::string_view toast_msg(ToastCode code);

// Queues the toast of a code, waiting for the queue's lock. A poisoned lock
// loses the toast and logs a warning.
void add_toast_from_code(ToastCode code);

}  // namespace toast
}  // namespace kst
