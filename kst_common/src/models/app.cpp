/*
 * Drives the application state through its life: on_load once at start, on_update_start and
 * on_update_end around each frame, and the File menu's open and close. Each frame the open
 * experiment goes into the undo history. When its hash changes, a pixel-free copy travels over a
 * channel to a background save task, whose results return over a second channel and advance
 * last_saved. serialize and deserialize produce the stored text, which carries the global settings
 * beside the experiment metadata and statistics.
 */
#include "models/app.h"

#include <chrono>
#include <string>
#include <utility>

#include "image_processing/band_detection_model.h"
#include "models/settings.h"
#include "models/toast.h"
#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::models::app";
// The title shown on the folder picker of File, Open.
constexpr std::string_view kOpenTitle = "Open: Select Experiment Workspace";

// The debug form of optional settings: None, or Some(GlobalAppSettings { ... }).
std::string optional_settings_text(const std::optional<GlobalAppSettings>& settings) {
    return settings ? "Some(" + to_log_text(*settings) + ")" : "None";
}

}  // namespace

// KST_VERSION is a string supplied by the build.
std::string_view app_version() { return KST_VERSION; }

state::UndoSettings AppState::undo_settings() {
    return state::UndoSettings{.max_undos = 100, .stable_time = 1.0F, .auto_save_interval = 30.0F};
}

void AppState::start_save_task() {
    // Dropping the old sending end first closes its channel; that task ends
    // once it has written what it holds.
    save_sender.reset();
    // Both channel ends are replaced, so any results of the old task that were not yet read are
    // discarded with its receiver.
    experiment_saver::ExperimentSaveChannels channels = experiment_saver::start_save_task();
    save_sender = std::move(channels.snapshot_sender);
    save_results = std::move(channels.result_receiver);
}

void AppState::on_load() {
    // The statistics are set up for this run before they are handed to the opener below, and the
    // save task runs before any experiment can change.
    stats.on_load();
    start_save_task();
    (void)band_detection_model::try_load();  // a failure has raised its own alert

    load_state = AppLoadState::Loading;
    // No remembered metadata, or metadata without a workspace, counts as a successful load of
    // nothing.
    if (!current_experiment_metadata || !current_experiment_metadata->workspace) {
        current_experiment.reset();
        current_experiment_metadata.reset();
        load_state = AppLoadState::Loaded;
        return;
    }
    // A copy of the path, taken before the metadata may be reset below.
    const std::filesystem::path workspace = *current_experiment_metadata->workspace;
    auto opened = Experiment::load_or_create(workspace, stats);
    if (!opened) {
        // The opener has raised its alerts; the next start opens nothing.
        load_state = AppLoadState::Failed;
        current_experiment_metadata.reset();
        current_experiment.reset();
        return;
    }
    load_state = AppLoadState::Loaded;
    toast::add_toast_from_code(ToastCode::ExperimentLoaded);
    log::info(kTarget, "Experiment loaded successfully");
    current_experiment = std::move(*opened);
}

void AppState::on_update_start(time::UtcTime now) {
    frame_start = now;
    if (!save_results) return;
    // try_recv gives an empty optional once nothing is pending, so each frame drains every result.
    // Later successes overwrite earlier ones.
    while (auto result = save_results->try_recv()) {
        // A failed save leaves last_saved behind last_change, which the
        // saved-state chip shows.
        if (*result) last_saved = **result;
    }
}

void AppState::on_update_end(double input_time, state::Store* store, time::UtcTime now) {
    // Microseconds scaled to milliseconds: 16667 µs becomes 16.667 ms. When the window already
    // holds 10, the oldest is dropped first, so it never exceeds kFrameTimeWindow.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - frame_start).count();
    if (stats.frame_times.size() >= AppStats::kFrameTimeWindow) stats.frame_times.erase(stats.frame_times.begin());
    stats.frame_times.push_back(static_cast<double>(micros) * 0.001);

    // Nothing is stored, fed to the history or saved while an opening is marked in progress.
    if (load_state == AppLoadState::Loading) return;
    if (store != nullptr) store->set(kAppStateKey, *this);
    // With no experiment open, the metadata is forgotten, so the stored text reopens nothing. The
    // history is replaced by an empty one, so undo never reaches into a closed experiment.
    if (!current_experiment) {
        current_experiment_metadata.reset();
        undoer = ExperimentUndoer(undo_settings());
        return;
    }
    // The history is fed before the save, and both see the same experiment in the same frame.
    undoer.feed_state(input_time, current_experiment);
    save_experiment();
}

void AppState::save_experiment() {
    if (!save_sender || !current_experiment) return;
    const std::uint64_t hash = hash_value(*current_experiment);
    // An unchanged hash sends nothing, so a frame without edits costs only the hashing.
    if (hash == last_sent_hash) return;
    last_sent_hash = hash;
    // last_change moves ahead of last_saved here and stays ahead until the task reports a write.
    last_change = time::now_utc();
    // The save task writes only stored fields: the snapshot holds no pixels.
    if (save_sender->send(current_experiment->without_pixels())) return;
    // The save task is gone, which only a task that failed can cause. The
    // change is not given up: a new task gets it.
    log::error(kTarget, "Failed to send experiment for saving, receiver dropped");
    // One retry with a fresh task. If that send fails too, it is only logged, and last_sent_hash
    // already holds the new hash, so the same state is not sent again.
    start_save_task();
    if (!save_sender->send(current_experiment->without_pixels())) {
        log::error(kTarget, "Failed to send experiment for saving, receiver dropped");
    }
}

void AppState::load_or_create(dialogs::FileDialogs& dialogs) {
    // Cancelling the picker drops the open experiment and its metadata.
    const std::optional<std::filesystem::path> folder = dialogs.pick_folder(kOpenTitle);
    if (!folder) {
        current_experiment.reset();
        current_experiment_metadata.reset();
        return;
    }
    load_state = AppLoadState::Loading;
    auto opened = Experiment::load_or_create(*folder, stats);
    if (!opened) {
        current_experiment.reset();
        current_experiment_metadata.reset();
        load_state = AppLoadState::Failed;
        return;
    }
    // The metadata is copied before the move on the next line leaves *opened moved-from.
    current_experiment_metadata = opened->metadata;
    current_experiment = std::move(*opened);
    toast::add_toast_from_code(ToastCode::ExperimentLoaded);
    log::info(kTarget, "Experiment opened successfully");
    load_state = AppLoadState::Loaded;
}

void AppState::close_experiment() {
    // Sends any pending change before the experiment is dropped. The task keeps its own copy, so
    // the reset does not stop that write.
    save_experiment();
    current_experiment.reset();
    current_experiment_metadata.reset();
    toast::add_toast_from_code(ToastCode::ExperimentClosed);
}

notation::Status AppState::serialize(notation::Writer& writer) const {
    writer.begin_record();
    // The lambda discards the status of the metadata write. The check that follows reads it back
    // through writer.status().
    writer.field("current_experiment_metadata").optional(current_experiment_metadata, [&](const ExperimentMetadata& m) {
        (void)m.serialize(writer);
    });
    if (auto written = writer.status(); !written) return written;
    writer.field("stats");
    if (auto written = stats.serialize(writer); !written) return written;

    writer.field("settings");
    // try_lock does not wait. When the lock is busy, the defaults are written instead, and the
    // user's switches are lost from this text.
    if (auto settings = GLOBAL_APP_SETTINGS().try_lock()) {
        if (auto written = (*settings)->serialize(writer); !written) return written;
    } else {
        log::warn(kTarget, "Failed to acquire lock on app settings, serializing default. Preferences may be lost.");
        if (auto written = GlobalAppSettings{}.serialize(writer); !written) return written;
    }
    writer.end_record();
    return writer.status();
}

notation::Result<AppState> AppState::deserialize(notation::Reader& reader) {
    std::optional<ExperimentMetadata> metadata;
    std::optional<AppStats> stats;
    std::optional<GlobalAppSettings> settings;

    // Reads every entry; a repeated key is no error here, the later value wins.
    const auto read_entries = [&]() -> notation::Status {
        if (auto begun = reader.begin_record("AppState"); !begun) return begun;
        for (;;) {
            // next_field yields an error, an empty key at the record's end (which ends the loop
            // successfully), or the next key.
            const auto key = reader.next_field();
            if (!key) return std::unexpected(key.error());
            if (!*key) return {};
            notation::Status read;
            if (**key == "current_experiment_metadata") {
                auto value = reader.optional([&] { return ExperimentMetadata::deserialize(reader); });
                if (value) metadata = std::move(*value);
                else read = std::unexpected(value.error());
            } else if (**key == "stats") {
                auto value = AppStats::deserialize(reader);
                if (value) stats = std::move(*value);
                else read = std::unexpected(value.error());
            } else if (**key == "settings") {
                auto value = GlobalAppSettings::deserialize(reader);
                if (value) settings = std::move(*value);
                else read = std::unexpected(value.error());
            } else {
                // Unknown keys are skipped, so an extra entry does not fail the read.
                read = reader.skip_value();
            }
            if (!read) return read;
        }
    };
    // The located error text goes only to the log. The caller gets a fixed message without the
    // position.
    const auto fail = [](const notation::Error& error) -> notation::Result<AppState> {
        log::error(kTarget, "Failed to deserialize AppState: {}", error.located_text());
        return std::unexpected(notation::Error{.message = "Failed to deserialize AppState"});
    };

    if (auto read = read_entries(); !read) return fail(read.error());

    // The settings are handed over before the closing parenthesis is
    // checked: a text cut off there still brings its switches.
    log::debug(kTarget, "Deserializing AppState with settings: {}", optional_settings_text(settings));
    // A text without settings resets the global settings to the defaults rather than leaving them
    // as they were.
    GlobalAppSettings chosen = settings.value_or(GlobalAppSettings{});
    if (auto held = GLOBAL_APP_SETTINGS().try_lock()) {
        log::debug(kTarget, "Updating global app settings: {}", to_log_text(chosen));
        **held = std::move(chosen);
    }

    // Every run-time field takes its default. Absent statistics keep the AppStats constructor's
    // values: the current year, zero counters, and a session starting now.
    AppState state;
    state.current_experiment_metadata = std::move(metadata);
    if (stats) state.stats = std::move(*stats);
    if (auto ended = reader.end_record(); !ended) return fail(ended.error());
    return state;
}

}  // namespace kst
