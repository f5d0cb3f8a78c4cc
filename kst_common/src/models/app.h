#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "models/app_stats.h"
#include "models/experiment.h"
#include "models/experiment_metadata.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/notation/reader.h"
#include "platform/notation/writer.h"
#include "platform/runtime/channel.h"
#include "platform/state/store.h"
#include "platform/state/undoer.h"
#include "platform/time.h"
#include "utils/experiment_saver.h"

namespace kst {

// Where opening an experiment stands. Loading lasts only within one call, so
// a frame ends with one of the other three.
enum class AppLoadState : std::uint8_t {
    NothingLoaded = 0,  // nothing tried yet
    Loading = 1,
    Loaded = 2,  // an experiment is open, or there was nothing to open
    Failed = 3,
};

// What the undo history keeps of a state: the experiment without decoded
// pixels, so that its points hold no image the user has left.
struct ExperimentWithoutPixels {
    std::optional<Experiment> operator()(const std::optional<Experiment>& experiment) const {
        return experiment ? std::optional(experiment->without_pixels()) : std::nullopt;
    }
};

// The undo history of the whole experiment; no experiment is a state too.
using ExperimentUndoer = state::Undoer<std::optional<Experiment>, ExperimentWithoutPixels>;

// The store entry that holds the stored text of AppState.
inline constexpr std::string_view kAppStateKey = "app";

// The product's name: the window title, the start-up log and the About window.
inline constexpr std::string_view kProductName = "Kestrane";
// The product's version, "0.5.0": the project's version in the build.
std::string_view app_version();

// The whole state of the running application. Only the metadata of the
// experiment to reopen and the statistics are stored, with the feature
// switches of GLOBAL_APP_SETTINGS beside them (see serialize).
struct AppState {
    // Stored.
    std::optional<ExperimentMetadata> current_experiment_metadata;  // what the next start reopens
    AppStats stats;

    // Run time only.
    std::optional<Experiment> current_experiment;
    ExperimentUndoer undoer{undo_settings()};
    std::optional<runtime::Sender<Experiment>> save_sender;
    std::optional<runtime::Receiver<experiment_saver::SaveResult>> save_results;
    std::uint64_t last_sent_hash = 0;  // of the last experiment sent for saving
    // Three successive clock readings, in this order, so that a fresh state
    // has nothing unsaved.
    time::UtcTime frame_start = time::now_utc();
    time::UtcTime last_change = time::now_utc();  // when a changed experiment was last sent
    time::UtcTime last_saved = time::now_utc();   // of the last write the save task reported
    AppLoadState load_state = AppLoadState::NothingLoaded;

    // At most 100 undo points; a point is taken once the experiment has
    // stayed the same for 1 s, or after 30 s of continuous change.
    static state::UndoSettings undo_settings();

    // Once at start, after the state was restored: starts the year's
    // statistics and a new save task, loads the band detection model and
    // reopens the remembered workspace (raising the opener's alerts when
    // that fails).
    void on_load();

    // First thing in a frame: notes the frame's start and takes in the save
    // task's results (a failed save is dropped; the newest time wins).
    void on_update_start(time::UtcTime now);

    // Last thing in a frame: records the frame time; then, unless an
    // experiment is being opened, writes the stored text into `store` (when
    // there is one), and feeds the open experiment into the undo history at
    // `input_time` (seconds of the GUI clock) and saves it when it changed,
    // or, with none open, forgets the metadata and empties the history.
    void on_update_end(double input_time, state::Store* store, time::UtcTime now);

    // Sends a copy of the open experiment to the save task when its hash
    // differs from the one sent last.
    void save_experiment();

    // File, Open: asks for a workspace folder and opens or creates its
    // experiment. Cancelling opens nothing and forgets the metadata.
    void load_or_create(dialogs::FileDialogs& dialogs);

    // File, Close: saves what changed and closes the experiment; the next
    // start opens nothing.
    void close_experiment();

    // (current_experiment_metadata:...,stats:(...),settings:(...)); the
    // settings are those of GLOBAL_APP_SETTINGS, or the defaults with a
    // warning when its lock is busy.
    [[nodiscard]] notation::Status serialize(notation::Writer& writer) const;
    // A default state with the stored metadata and statistics. The settings
    // read are handed to GLOBAL_APP_SETTINGS (dropped when its lock is busy)
    // as soon as the last entry is read, so a text cut off before its ")"
    // still hands them over. Fails with "Failed to deserialize AppState".
    static notation::Result<AppState> deserialize(notation::Reader& reader);

private:
    // Replaces the save channels with those of a newly started save task.
    void start_save_task();
};

}  // namespace kst
