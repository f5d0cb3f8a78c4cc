#include "utils/experiment_saver.h"

#include <future>
#include <stdexcept>
#include <string>
#include <utility>

#include "models/experiment_json.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/shared_folder_file.h"
#include "utils/save_log.h"

namespace kst::experiment_saver {
namespace {

constexpr std::string_view kTarget = "kst_common::utils::experiment_saver";

// Waits for the write on the blocking pool; a write that could not run or
// threw is an error of kind other.
std::expected<WriteMethod, IoError> wait_for(std::future<std::expected<WriteMethod, IoError>> write) {
    try {
        return write.get();
    } catch (const std::exception& e) {
        return std::unexpected(IoError{IoErrorKind::Other, std::string("The file write did not complete: ") + e.what()});
    }
}

// `text` is the task's buffer for the file's text, kept from save to save.
// The write on the blocking pool reads it while this waits for the write.
SaveResult save(const Experiment& snapshot, std::string& text, runtime::Runtime& runtime, SaveLog& save_log) {
    if (!snapshot.state_file) {
        return std::unexpected(
            IoError{IoErrorKind::NotFound, "Unable to save experiment state. Target location has not been provided."});
    }
    if (auto serialised = write_experiment_json(snapshot, text); !serialised) {
        return std::unexpected(IoError{IoErrorKind::InvalidData, serialised.error().text()});
    }
    auto written = wait_for(runtime.spawn_blocking(
        [path = *snapshot.state_file, view = std::string_view(text)] { return write_file_in_shared_folder(path, view); }));
    if (!written) return std::unexpected(written.error());
    save_log.saved(*snapshot.state_file, *written);
    return time::now_utc();
}

void save_loop(runtime::Receiver<Experiment> snapshots, runtime::Sender<SaveResult> results, runtime::Runtime& runtime,
               std::stop_token stop) {
    SaveLog save_log;
    // One buffer for every save's text: a large experiment's text is above
    // the allocator's threshold for fresh mappings, so a new buffer per save
    // would fault in every page of it again.
    std::string text;
    while (std::optional<Experiment> snapshot = snapshots.recv(stop)) {
        // Only the newest snapshot queued now is saved.
        while (auto newer = snapshots.try_recv()) snapshot = std::move(*newer);
        SaveResult result = save(*snapshot, text, runtime, save_log);
        if (!result) save_log.failed(snapshot->state_file, result.error());
        if (!results.send(std::move(result))) log::error(kTarget, "Failed to send save result, receiver dropped");
    }
}

}  // namespace

ExperimentSaveChannels start_save_task() {
    runtime::Runtime* runtime = runtime::Runtime::current();
    if (runtime == nullptr) throw std::logic_error("start_save_task needs a current runtime");
    auto [snapshot_sender, snapshot_receiver] = runtime::channel<Experiment>();
    auto [result_sender, result_receiver] = runtime::channel<SaveResult>();
    runtime->spawn([snapshots = std::move(snapshot_receiver), results = std::move(result_sender), runtime](
                       std::stop_token stop) mutable {
        save_loop(std::move(snapshots), std::move(results), *runtime, std::move(stop));
    });
    return ExperimentSaveChannels{std::move(snapshot_sender), std::move(result_receiver)};
}

}  // namespace kst::experiment_saver
