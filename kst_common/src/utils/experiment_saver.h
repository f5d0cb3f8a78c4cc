#pragma once

#include <expected>

#include "models/experiment.h"
#include "platform/io_error.h"
#include "platform/runtime/channel.h"
#include "platform/time.h"

namespace kst::experiment_saver {

// The outcome of one save: the UTC time right after the write, or its error.
using SaveResult = std::expected<time::UtcTime, IoError>;

// The UI thread's ends of the channels to the save task.
struct ExperimentSaveChannels {
    runtime::Sender<Experiment> snapshot_sender;     // deep copies of the experiment to save
    runtime::Receiver<SaveResult> result_receiver;  // one result per save, in order
};

// Starts the save task on the current runtime (Runtime::current(), which
// must exist) and returns the channels to it. The task waits for a snapshot,
// takes the newest one queued, writes it as the experiment file (with
// write_file_in_shared_folder, on the blocking pool), logs a failed save
// (see SaveLog) and sends back the result. It ends once every snapshot
// sender is gone and what was queued is saved.
ExperimentSaveChannels start_save_task();

}  // namespace kst::experiment_saver
