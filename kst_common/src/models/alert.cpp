#include "models/alert.h"

#include <string>

#include "platform/log/log.h"

namespace kst {

Guarded<std::vector<gui::Alert>>& ALERTS() {
    static Guarded<std::vector<gui::Alert>> list;
    return list;
}

namespace alert {
namespace {

constexpr std::string_view kTarget = "kst_common::models::alert";

struct Row {
    AlertCode code;
    gui::AlertKind kind;
    std::string_view message;
};

constexpr Row kRows[] = {
    {0, gui::AlertKind::Error, "An unknown error occurred."},
    {1, gui::AlertKind::Error, "App state file not found."},
    {2, gui::AlertKind::Error, "App state file read error."},
    {3, gui::AlertKind::Error, "Failed to load app state."},
    {4, gui::AlertKind::Error, "No current experiment to open."},
    {5, gui::AlertKind::Error, "Current experiment not found."},
    {6, gui::AlertKind::Error, "Workspace does not exist."},
    {7, gui::AlertKind::Warning, "Failed to process all data files in new workspace. Some data may be missing."},
    {8, gui::AlertKind::Success, ""},
    {9, gui::AlertKind::Error, "Data export failed."},
    {52, gui::AlertKind::Warning,
     "No band detection model found and downloading the latest version failed.\n"
     "Please check your network connection, restart the app, and contact support if the issue persists.\n"
     "You may continue but expect significantly degraded performance."},
    {53, gui::AlertKind::Warning,
     "Failed to load the band detection model.\n"
     "Restart the app and contact support if the issue persists.\n"
     "You may continue but expect significantly degraded performance."},
    {54, gui::AlertKind::Error,
     "Invalid image path format, check for special characters. Image will not be loaded."},
    {55, gui::AlertKind::Error, "Failed to load image content. Please check the file path and format."},
    {56, gui::AlertKind::Error, "Image not found. Please check the file path."},
    {57, gui::AlertKind::Warning,
     "Failed to create IndexedDB database. Expect poor behavior resuming progress after refresh."},
    {58, gui::AlertKind::Warning,
     "Failed to persist the directory handle. Expect poor behavior resuming progress after refresh."},
    {59, gui::AlertKind::Warning, "Failed to open the latest experiment. Please open manually."},
};

const Row* find_row(AlertCode code) {
    for (const Row& row : kRows) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

gui::Color32 colour_of(AlertCode code, gui::AlertKind kind) {
    if (code == 8) return gui::Color32{0, 0, 0, 0};
    return kind == gui::AlertKind::Warning ? kLightYellow : kLightRed;
}

log::Level level_of(gui::AlertKind kind) {
    switch (kind) {
        case gui::AlertKind::Error: return log::Level::error;
        case gui::AlertKind::Warning: return log::Level::warn;
        default: return log::Level::info;
    }
}

}  // namespace

std::string_view alert_msg(AlertCode code) {
    const Row* row = find_row(code);
    return row ? row->message : std::string_view{};
}

gui::Alert alert_from_code(AlertCode code) {
    const Row* row = find_row(code);
    if (row == nullptr) return gui::Alert{"", gui::AlertKind::Error, kLightRed};
    return gui::Alert{std::string(row->message), row->kind, colour_of(code, row->kind)};
}

void add_alert(gui::Alert alert) {
    log::write(level_of(alert.kind), kTarget, alert.message);
    auto lock = ALERTS().lock();
    if (lock.poisoned()) {
        log::warn(kTarget, "Failed to lock ALERTS mutex to add alert.");
        return;
    }
    lock->push_back(std::move(alert));
}

void add_alert_from_code(AlertCode code) { add_alert(alert_from_code(code)); }

}  // namespace alert
}  // namespace kst
