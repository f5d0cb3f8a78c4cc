#include "models/experiment.h"

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <system_error>

#include "models/alert.h"
#include "models/experiment_json.h"
#include "models/hash_feed.h"
#include "platform/directory.h"
#include "platform/log/log.h"
#include "platform/text_file.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::models::experiment";

// The largest experiment file that is read. Real files hold kilobytes to a
// few megabytes; the limit only keeps a huge file from being read whole.
constexpr std::size_t kMaxExperimentFileBytes = std::size_t{256} * 1024 * 1024;

// The workspace in one lexical form: absolute, without "." and ".." steps
// and without repeated or trailing separators, so that the paths found in
// it start with the workspace's own components ("ws/" would otherwise match
// none of them). Links are not resolved: the folder stays as the user
// reached it.
std::filesystem::path normalized_workspace(const std::filesystem::path& workspace) {
    std::error_code error;
    std::filesystem::path normal = std::filesystem::absolute(workspace, error);
    if (error) normal = workspace;
    normal = normal.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

// True when the workspace is missing or a regular file.
bool workspace_missing(const std::filesystem::path& workspace) {
    struct stat st {};
    return ::stat(workspace.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// The first entry, in listing order, whose extension is exactly "kst";
// entries that fail to read are passed over.
std::optional<std::filesystem::path> find_experiment_file(const std::vector<DirectoryEntry>& entries) {
    for (const DirectoryEntry& entry : entries) {
        if (entry && entry->extension() == ".kst") return *entry;
    }
    return std::nullopt;
}

// The workspace's lock, taken before anything in the folder is read. Held by
// another program: alert, and the workspace is not opened. Not to be had for
// another reason (a network share without locks): logged, and the workspace
// is opened without one rather than not at all.
std::expected<FolderLock, IoError> lock_workspace(const std::filesystem::path& workspace) {
    auto lock = FolderLock::acquire(workspace);
    if (lock) return std::move(*lock);
    if (lock.error().held_elsewhere) {
        log::warn(kTarget, "Workspace {} is locked by another program", workspace.string());
        alert::add_alert_from_code(AlertCode::WorkspaceInUse);
        return std::unexpected(IoError{IoErrorKind::Other, "The workspace is open in another program."});
    }
    log::warn(kTarget, "Failed to lock workspace {}, opening it without a lock: {}", workspace.string(),
              lock.error().error.text());
    return FolderLock{};
}

std::expected<Experiment, IoError> load_existing(const std::filesystem::path& workspace,
                                                 const std::filesystem::path& file, AppStats& stats) {
    const auto text = read_text_file(file, kMaxExperimentFileBytes);
    if (!text) {
        log::error(kTarget, "Failed to read experiment file {}: {}", file.string(), text.error().debug());
        alert::add_alert_from_code(AlertCode::AppStateFileReadError);
        return std::unexpected(text.error());
    }
    auto experiment = read_experiment_json(*text);
    if (!experiment) {
        log::error(kTarget, "Failed to parse experiment JSON from {}: {}", file.string(), experiment.error().debug());
        alert::add_alert_from_code(AlertCode::AppStateFileReadError);
        return std::unexpected(experiment.error().to_io_error());
    }
    experiment->metadata.workspace = workspace;
    experiment->state_file = file;
    if (auto scanned = experiment->data.update_from_dir(workspace); !scanned) {
        alert::add_alert_from_code(AlertCode::WorkspaceScanIncomplete);
        log::warn(kTarget, "Some data files referenced in experiment couldn't be loaded: {}", scanned.error().debug());
    }
    add_saturating(stats.opened_experiment_count, 1);
    add_saturating(stats.opened_image_count, experiment->data.images.size());
    return std::move(*experiment);
}

std::expected<Experiment, IoError> create_new(const std::filesystem::path& workspace, AppStats& stats) {
    Experiment experiment;
    experiment.metadata.workspace = workspace;
    experiment.state_file = workspace / (experiment.metadata.uuid.to_string() + ".kst");
    if (auto scanned = experiment.data.get_files_from_dir(workspace, workspace, 0); !scanned) {
        alert::add_alert_from_code(AlertCode::WorkspaceScanIncomplete);
        return std::unexpected(scanned.error());
    }
    add_saturating(stats.new_experiment_count, 1);
    add_saturating(stats.new_image_count, experiment.data.images.size());
    return experiment;
}

}  // namespace

std::expected<Experiment, IoError> Experiment::load_or_create(const std::filesystem::path& opened, AppStats& stats) {
    const std::filesystem::path workspace = normalized_workspace(opened);
    if (workspace_missing(workspace)) {
        alert::add_alert_from_code(AlertCode::WorkspaceMissing);
        return std::unexpected(IoError{IoErrorKind::NotFound, "Workspace directory does not exist or is a file."});
    }
    auto lock = lock_workspace(workspace);
    if (!lock) return std::unexpected(lock.error());
    const auto entries = list_directory(workspace);
    if (!entries) return std::unexpected(entries.error());
    const auto file = find_experiment_file(*entries);
    auto experiment = file ? load_existing(workspace, *file, stats) : create_new(workspace, stats);
    if (experiment) experiment->workspace_lock = std::move(*lock);
    return experiment;
}

Experiment Experiment::without_pixels() const {
    Experiment copy = *this;
    for (ImageData& image : copy.data.images) image.release_pixels();
    return copy;
}

void Experiment::take_shown_pixels(Experiment& before) {
    const std::uint64_t shown = current_tab.ind;
    if (current_tab.category != TabCategory::Data || shown >= data.images.size() ||
        shown >= before.data.images.size()) {
        return;
    }
    ImageData& image = data.images[shown];
    ImageData& source = before.data.images[shown];
    const bool tried = source.load_state == ImageLoadState::Loaded || source.load_state == ImageLoadState::Failed;
    if (!tried || image.rel_path != source.rel_path || image.base_path != source.base_path) return;
    image.processor = std::move(source.processor);
    image.load_state = source.load_state;
    if (image.processor && image.settings.invert != source.settings.invert) {
        image.processor->update_invert_state(image.settings.invert);
    }
}

void hash(const Experiment& experiment, SipHasher13& hasher) {
    hash(experiment.metadata, hasher);
    hash_feed::word(hasher, experiment.current_tab.ind);
    hash_feed::word(hasher, static_cast<std::uint64_t>(experiment.current_tab.category));
    hash_feed::word(hasher, experiment.current_tab.last_ind);
    hash_feed::word(hasher, static_cast<std::uint64_t>(experiment.current_tab.last_category));
    hash_feed::word(hasher, experiment.data.images.size());
    for (const ImageData& image : experiment.data.images) hash(image, hasher);
}

}  // namespace kst
