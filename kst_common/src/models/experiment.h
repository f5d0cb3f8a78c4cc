#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "models/analysis.h"
#include "models/app_stats.h"
#include "models/data.h"
#include "models/design.h"
#include "models/experiment_metadata.h"
#include "models/tab.h"
#include "platform/folder_lock.h"
#include "platform/io_error.h"
#include "platform/siphash.h"

namespace kst {

// One experiment, which is one workspace folder; stored as the experiment file.
struct Experiment {
    TabState current_tab;
    ExperimentMetadata metadata;
    Design design;
    Data data;
    Analysis analysis;
    std::optional<std::filesystem::path> state_file;  // without it the experiment cannot be saved
    // Keeps other programs out of the workspace for as long as this
    // experiment or any copy of it lives: the open experiment, its undo
    // points and the snapshots the save task has still to write, so that
    // closing lets another program in only after the last save. Not stored,
    // not hashed, and equal in every copy.
    FolderLock workspace_lock;

    // Opens the workspace folder: takes its lock, then reads the first entry
    // named *.kst as the experiment file and rescans the images, or, when
    // there is none, creates a new experiment with the images found. Counts
    // the opening in `stats`. Failures raise alerts and return the I/O error;
    // a workspace that another program holds is not read. The folder is kept
    // in its absolute, lexically normal form (links are not resolved), and
    // only a regular experiment file of at most 256 MiB is read.
    static std::expected<Experiment, IoError> load_or_create(const std::filesystem::path& workspace, AppStats& stats);

    // A copy without decoded pixels: what an undo point or a save snapshot
    // keeps. Restoring it decodes the shown image again.
    [[nodiscard]] Experiment without_pixels() const;
    // Takes over from `before` (the experiment that was on screen) the
    // decoded pixels of the image this one shows, when `before` has decoded
    // (or failed to decode) the same file, so that an undo or redo that
    // stays on an image does not decode it again.
    void take_shown_pixels(Experiment& before);

    friend bool operator==(const Experiment&, const Experiment&) = default;
};

// Feeds the metadata, the tab state and the images; not design, analysis or
// state_file.
void hash(const Experiment& experiment, SipHasher13& hasher);

// The finished change-detection hash of one value, from a fresh hasher.
template <typename T>
std::uint64_t hash_value(const T& value) {
    SipHasher13 hasher;
    hash(value, hasher);
    return hasher.finish();
}

}  // namespace kst
