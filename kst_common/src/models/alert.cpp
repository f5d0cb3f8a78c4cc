/*
 * Keeps a fixed table of alert messages and kinds keyed by AlertCode, finds a code's row by a
 * linear scan, and derives each alert's colour from its code and kind. Alerts are queued in one
 * process-wide locked list that ALERTS returns. alert_msg and alert_from_code only read the table.
 * add_alert logs first and then takes the list's lock, so the message reaches the log even when
 * queuing fails.
 */
#include "models/alert.h"

#include <string>

#include "platform/log/log.h"

namespace kst {

// A function-local static is built on the first call, and the language makes that first
// construction thread-safe, so any caller at any time gets the same list.
Guarded<std::vector<state::Alert>>& ALERTS() {
    static Guarded<std::vector<state::Alert>> list;
    return list;
}

namespace alert {
namespace {

constexpr std::string_view kTarget = "kst_common::models::alert";

struct Row {
    AlertCode code;
    state::AlertKind kind;
    std::string_view message;
};

// The codes are not contiguous (0 to 9, then 52 to 60), so rows are found by searching rather than
// by indexing. The order of rows does not matter, and the Success row carries an empty message.
constexpr Row kRows[] = {
    {AlertCode::UnknownError, state::AlertKind::Error, "An unknown error occurred."},
    {AlertCode::AppStateFileNotFound, state::AlertKind::Error, "App state file not found."},
    {AlertCode::AppStateFileReadError, state::AlertKind::Error, "App state file read error."},
    {AlertCode::AppStateLoadFailed, state::AlertKind::Error, "Failed to load app state."},
    {AlertCode::NoCurrentExperiment, state::AlertKind::Error, "No current experiment to open."},
    {AlertCode::CurrentExperimentNotFound, state::AlertKind::Error, "Current experiment not found."},
    {AlertCode::WorkspaceMissing, state::AlertKind::Error, "Workspace does not exist."},
    {AlertCode::WorkspaceScanIncomplete, state::AlertKind::Warning,
     "Failed to process all data files in new workspace. Some data may be missing."},
    {AlertCode::Success, state::AlertKind::Success, ""},
    {AlertCode::DataExportFailed, state::AlertKind::Error, "Data export failed."},
    {AlertCode::ModelDownloadFailed, state::AlertKind::Warning,
     "No band detection model found and downloading the latest version failed.\n"
     "Please check your network connection, restart the app, and contact support if the issue persists.\n"
     "You may continue but expect significantly degraded performance."},
    {AlertCode::ModelLoadFailed, state::AlertKind::Warning,
     "Failed to load the band detection model.\n"
     "Restart the app and contact support if the issue persists.\n"
     "You may continue but expect significantly degraded performance."},
    {AlertCode::InvalidImagePath, state::AlertKind::Error,
     "Invalid image path format, check for special characters. Image will not be loaded."},
    {AlertCode::ImageUnreadable, state::AlertKind::Error, "Failed to load image content. Please check the file path and format."},
    {AlertCode::ImageNotFound, state::AlertKind::Error, "Image not found. Please check the file path."},
    {AlertCode::IndexedDbFailed, state::AlertKind::Warning,
     "Failed to create IndexedDB database. Expect poor behavior resuming progress after refresh."},
    {AlertCode::DirectoryHandleNotPersisted, state::AlertKind::Warning,
     "Failed to persist the directory handle. Expect poor behavior resuming progress after refresh."},
    {AlertCode::LatestExperimentNotOpened, state::AlertKind::Warning, "Failed to open the latest experiment. Please open manually."},
    {AlertCode::WorkspaceInUse, state::AlertKind::Error,
     "This workspace is open in another Kestrane window. Close it there to open it here."},
};

// Scans all rows and returns the first match. A value outside the table, such as an AlertCode made
// from the integer 10, yields nullptr.
const Row* find_row(AlertCode code) {
    for (const Row& row : kRows) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// Code Success is fully transparent (alpha 0) whatever its kind. Any other Warning is light
// yellow, and every other kind is light red: ModelLoadFailed gives kLightYellow and
// DataExportFailed gives kLightRed.
state::Color32 colour_of(AlertCode code, state::AlertKind kind) {
    if (code == AlertCode::Success) return state::Color32{0, 0, 0, 0};
    return kind == state::AlertKind::Warning ? kLightYellow : kLightRed;
}

// Kinds other than Error and Warning, Success among them, log at info.
log::Level level_of(state::AlertKind kind) {
    switch (kind) {
        case state::AlertKind::Error: return log::Level::error;
        case state::AlertKind::Warning: return log::Level::warn;
        default: return log::Level::info;
    }
}

}  // namespace

std::string_view alert_msg(AlertCode code) {
    const Row* row = find_row(code);
    // The view points into the static table, so it stays valid for the whole run.
    return row ? row->message : std::string_view{};
}

state::Alert alert_from_code(AlertCode code) {
    const Row* row = find_row(code);
    // An unknown code still gives a usable alert: an empty message, kind Error, light red.
    if (row == nullptr) return state::Alert{"", state::AlertKind::Error, kLightRed};
    return state::Alert{std::string(row->message), row->kind, colour_of(code, row->kind)};
}

void add_alert(state::Alert alert) {
    // The log line is written before the lock is tried, so a dropped alert is still logged.
    log::write(level_of(alert.kind), kTarget, alert.message);
    auto lock = ALERTS().lock();
    // When the lock reports poisoned, the alert is discarded after a warning, with no retry.
    if (lock.poisoned()) {
        log::warn(kTarget, "Failed to lock ALERTS mutex to add alert.");
        return;
    }
    lock->push_back(std::move(alert));
}

void add_alert_from_code(AlertCode code) { add_alert(alert_from_code(code)); }

}  // namespace alert
}  // namespace kst
