#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/state/notification_records.h"
#include "platform/guarded.h"

namespace kst {

// The rows of the alert table (message, kind and colour), by the numbers the
// rows are known by. Rows that nothing raises are kept so that every number
// keeps its message.
enum class AlertCode : std::uint8_t {
    UnknownError = 0,
    AppStateFileNotFound = 1,
    AppStateFileReadError = 2,  // also raised for an unreadable experiment file
    AppStateLoadFailed = 3,
    NoCurrentExperiment = 4,
    CurrentExperimentNotFound = 5,
    WorkspaceMissing = 6,
    WorkspaceScanIncomplete = 7,
    Success = 8,
    DataExportFailed = 9,
    ModelDownloadFailed = 52,
    ModelLoadFailed = 53,
    InvalidImagePath = 54,
    ImageUnreadable = 55,
    ImageNotFound = 56,
    IndexedDbFailed = 57,
    DirectoryHandleNotPersisted = 58,
    LatestExperimentNotOpened = 59,
    WorkspaceInUse = 60,  // another program holds the workspace's lock
};

// The list of alerts waiting to be drawn; made on first use, empty at start.
Guarded<std::vector<state::Alert>>& ALERTS();

namespace alert {

inline constexpr state::Color32 kLightRed{255, 128, 128, 255};
inline constexpr state::Color32 kLightYellow{255, 255, 224, 255};

// The message of a code; empty for codes outside the table.
std::string_view alert_msg(AlertCode code);

// A new alert with the row's message, kind and colour; nothing is queued.
state::Alert alert_from_code(AlertCode code);

// Logs the alert's message at its kind's level (error, warn, else info) under
// "kst_common::models::alert" and queues it, waiting for the list's lock. A
// poisoned lock loses the alert and logs a warning.
void add_alert(state::Alert alert);

// alert_from_code followed by add_alert.
void add_alert_from_code(AlertCode code);

}  // namespace alert
}  // namespace kst
