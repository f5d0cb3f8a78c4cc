/*
 * Turns save outcomes into log lines. failed counts every failure but logs a line only when its
 * text differs from the last one logged. saved reports the recovery after failures, clears that
 * state, and warns only on the first of a run of in-place writes.
 */
#include "utils/save_log.h"

#include "platform/log/log.h"

namespace kst::experiment_saver {
namespace {

constexpr std::string_view kTarget = "kst_common::utils::experiment_saver";

}  // namespace

void SaveLog::failed(const std::optional<std::filesystem::path>& file, const IoError& error) {
    ++failures_;
    std::string line = file ? "Failed to save experiment to " + file->string() + ": " + error.text()
                            : "Failed to save experiment: " + error.text();
    // The same file and reason as the last logged failure are counted but not logged again.
    if (line == failure_) return;
    log::error(kTarget, "{}", line);
    failure_ = std::move(line);
}

void SaveLog::saved(const std::filesystem::path& file, WriteMethod method) {
    if (failures_ > 0) log::info(kTarget, "Saved experiment to {} after {} failed saves", file.string(), failures_);
    failures_ = 0;
    failure_.reset();
    const bool in_place = method == WriteMethod::InPlace;
    if (in_place && !in_place_) {
        log::warn(kTarget,
                  "Saved experiment to {} in place, not atomically: its folder does not allow new files, so a crash "
                  "while saving can damage it",
                  file.string());
    }
    in_place_ = in_place;
}

}  // namespace kst::experiment_saver
