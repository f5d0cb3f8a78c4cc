#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/state/notification_records.h"
#include "platform/guarded.h"

namespace kst {

// A code that selects a fixed toast message.
using ToastCode = std::uint8_t;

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
