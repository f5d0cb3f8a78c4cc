/*
 * Tests the background experiment save task. Each test starts a task with start_save_task on a
 * runtime whose blocking pool has one thread and under a manual clock, sends Experiment snapshots
 * through the snapshot sender and reads SaveResults, either the save time or an IoError, from the
 * result receiver. The cases cover merging snapshots sent during a write, error results, keeping
 * the old file when a write fails, either channel end being dropped, and the log lines the saver
 * and SaveLog write.
 */
#include "utils/experiment_saver.h"

#include <sys/stat.h>

#include <chrono>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "models/experiment_json.h"
#include "platform/log/capture.h"
#include "platform/runtime/runtime.h"
#include "support/temp_dir.h"
#include "utils/save_log.h"

namespace kst::experiment_saver {
namespace {

using namespace std::chrono_literals;

// The log target of the saver's lines; tests match records against it.
constexpr std::string_view kTarget = "kst_common::utils::experiment_saver";
const Uuid kId = *Uuid::parse("123e4567-e89b-42d3-a456-4266141740ab");

class Saver : public ::testing::Test {
protected:
    // Snapshots differ only in name and all point at the fixture's file, so file content tells
    // which one was written last.
    Experiment snapshot(std::string name) const {
        Experiment experiment;
        experiment.metadata.uuid = kId;
        experiment.metadata.name = std::move(name);
        experiment.state_file = file;
        return experiment;
    }

    // The expected file content is exactly the JSON text of the snapshot.
    static std::string json(const Experiment& experiment) { return *write_experiment_json(experiment); }

    // Waits until `done` holds, failing the test after a generous timeout.
    template <typename Condition>
    static void wait_until(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(1ms);
        }
    }

    // The next save result, or nothing when the task ended; a result that
    // does not come within a generous time fails the test instead of hanging.
    std::optional<SaveResult> next_result() { return next_result(channels.result_receiver); }
    static std::optional<SaveResult> next_result(runtime::Receiver<SaveResult>& receiver) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            // try_recv tells an empty channel from a closed one; only a closed channel gives
            // nothing without a test failure.
            auto result = receiver.try_recv();
            if (result) return std::move(*result);
            if (result.error() == runtime::TryRecvError::Closed) return std::nullopt;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no save result";
                return std::nullopt;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    test::TempDir dir;
    std::filesystem::path file = dir.path() / "e.kst";
    // The clock stands still unless advanced, so a result can be compared with clock.now()
    // exactly.
    time::ManualClock clock{time::UtcTime(std::chrono::hours(500000))};
    time::ScopedClock installed{clock};
    runtime::Runtime runtime{runtime::Runtime::kWorkerThreads, 1};
    runtime::Runtime::EnterGuard entered{runtime};
    // Members are built in order, so the task starts only once the clock is installed and the
    // runtime entered.
    ExperimentSaveChannels channels = start_save_task();
};

TEST_F(Saver, WritesTheSnapshotAndReportsTheTime) {
    const Experiment experiment = snapshot("first");
    ASSERT_TRUE(channels.snapshot_sender.send(experiment));
    const std::optional<SaveResult> result = next_result();
    ASSERT_TRUE(result && *result);
    // The result is an optional of a value-or-error; the double dereference reaches the reported
    // save time.
    EXPECT_EQ(**result, clock.now());
    EXPECT_EQ(test::read_file(file), json(experiment));
    // Only e.kst remains, so no temporary file is left behind.
    EXPECT_EQ(test::entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

TEST_F(Saver, SnapshotsSentDuringAWriteBecomeOneFurtherWriteOfTheNewest) {
    std::latch blocking(1);
    std::latch release(1);
    runtime.spawn_blocking([&] {  // holds the only blocking thread, so the write waits
        blocking.count_down();
        release.wait();
    });
    blocking.wait();
    ASSERT_TRUE(channels.snapshot_sender.send(snapshot("first")));
    // One waiting blocking job means the first write is queued behind the held thread, so the ten
    // snapshots arrive during it.
    wait_until([&] { return runtime.blocking_jobs_waiting() == 1; });  // the first write is under way
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(channels.snapshot_sender.send(snapshot("burst " + std::to_string(i))));
    release.count_down();

    // Two results in all: one for "first", one for the newest of the burst; the nine between are
    // never written.
    ASSERT_TRUE(next_result().value());
    ASSERT_TRUE(next_result().value());
    EXPECT_EQ(test::read_file(file), json(snapshot("burst 10")));
    { auto closed = std::move(channels.snapshot_sender); }
    EXPECT_FALSE(next_result().has_value());  // two results in all
}

TEST_F(Saver, ResultsArriveInOrderAndTheNewestIsWrittenLast) {
    ASSERT_TRUE(channels.snapshot_sender.send(snapshot("a")));
    const auto first = next_result();
    // Advancing the clock makes the second save time later, so the order of results can be seen.
    clock.advance(1s);
    ASSERT_TRUE(channels.snapshot_sender.send(snapshot("b")));
    const auto second = next_result();
    EXPECT_LT(first->value(), second->value());
    EXPECT_EQ(test::read_file(file), json(snapshot("b")));
}

TEST_F(Saver, FailuresAreReportedAndSavingGoesOn) {
    struct Case {
        std::string_view what;
        Experiment experiment;
        IoError expected;
    };
    // Three failures: no target at all, an image path that is not valid UTF-8, and a target in a
    // folder that does not exist.
    Experiment no_file = snapshot("x");
    no_file.state_file.reset();
    Experiment bad_path = snapshot("x");
    bad_path.data.images.emplace_back().rel_path = "\xff.png";
    Experiment deleted_folder = snapshot("x");
    deleted_folder.state_file = dir.path() / "deleted" / "e.kst";
    const Case cases[] = {
        {"no state file", no_file,
         IoError{IoErrorKind::NotFound, "Unable to save experiment state. Target location has not been provided."}},
        {"bad path", bad_path, IoError{IoErrorKind::InvalidData, "path contains invalid UTF-8 characters"}},
        {"deleted folder", deleted_folder, IoError::from_errno(ENOENT)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(channels.snapshot_sender.send(c.experiment));
        const auto result = next_result();
        ASSERT_TRUE(result && !*result) << c.what;
        EXPECT_EQ(result->error(), c.expected) << c.what;
    }
    // None of the failures created the file, and a good save after them still succeeds.
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(channels.snapshot_sender.send(snapshot("fine")));
    EXPECT_TRUE(next_result().value());
    EXPECT_EQ(test::read_file(file), json(snapshot("fine")));
}

TEST_F(Saver, AFailedWriteKeepsThePreviousFileWhole) {
    const Experiment saved = snapshot("saved");
    ASSERT_TRUE(channels.snapshot_sender.send(saved));
    ASSERT_TRUE(next_result().value());

    Experiment large = snapshot(std::string(100000, 'x'));
    std::optional<SaveResult> result;
    {
        // The limit is just above the size of the saved file, so the 100000-character name cannot
        // be written while the old content still fits.
        test::FileSizeLimit disk_full(json(saved).size() + 16);
        ASSERT_TRUE(channels.snapshot_sender.send(large));
        result = next_result();
    }
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().os_code, EFBIG);
    // The old file is whole and alone in the folder: nothing half written and no temporary file
    // remains.
    EXPECT_EQ(test::read_file(file), json(saved));
    EXPECT_EQ(test::entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

TEST_F(Saver, ADroppedResultReceiverDoesNotStopSaving) {
    log::Capture capture;
    { auto gone = std::move(channels.result_receiver); }
    ASSERT_TRUE(channels.snapshot_sender.send(snapshot("unseen")));
    // No result can be read, so the test waits for the log line.
    wait_until([&] { return capture.count("Failed to send save result, receiver dropped") == 1; });
    EXPECT_TRUE(capture.contains(log::Level::error, kTarget, "Failed to send save result, receiver dropped"));
    EXPECT_EQ(test::read_file(file), json(snapshot("unseen")));
}

TEST_F(Saver, ADroppedSenderStillSavesWhatWasQueuedThenEnds) {
    ASSERT_TRUE(channels.snapshot_sender.send(snapshot("last")));
    { auto gone = std::move(channels.snapshot_sender); }
    // A snapshot queued before the sender was dropped is still saved before the task ends.
    const auto result = next_result();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ(test::read_file(file), json(snapshot("last")));
    EXPECT_FALSE(next_result().has_value());  // the task ended
}

TEST_F(Saver, ANewPairIsIndependentOfTheOldOne) {
    // Closing the first pair ends only its own task; the second still saves and reports.
    ExperimentSaveChannels second = start_save_task();
    { auto gone = std::move(channels.snapshot_sender); }
    EXPECT_FALSE(next_result().has_value());
    ASSERT_TRUE(second.snapshot_sender.send(snapshot("second")));
    EXPECT_TRUE(next_result(second.result_receiver).value());
}

// A file made read-only stays as it was: the save fails, so the saved-state
// chip stays on "There are unsaved changes.", and the log says why.
TEST_F(Saver, AWriteProtectedFileIsNotReplaced) {
    const auto protected_file = dir.write("e.kst", "protected");
    std::filesystem::permissions(protected_file, std::filesystem::perms(0444));
    struct stat before {};
    ::stat(file.c_str(), &before);
    log::Capture capture;
    ASSERT_TRUE(channels.snapshot_sender.send(snapshot("typed")));
    const auto result = next_result();
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().kind, IoErrorKind::PermissionDenied);
    struct stat after {};
    ::stat(file.c_str(), &after);
    // Same inode and same content, so the file was neither rewritten nor swapped.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(test::read_file(file), "protected");
    EXPECT_TRUE(capture.contains(log::Level::error, kTarget,
                                 "Failed to save experiment to " + file.string() + ": The file is write-protected"));
}

// Every failed save is logged with the file and the reason, a run of the
// same failure once, so that a full disk does not fill the log.
TEST_F(Saver, FailedSavesAreLoggedOnceForEachRunOfTheSameFailure) {
    log::Capture capture;
    const auto save = [&](const Experiment& experiment) {
        ASSERT_TRUE(channels.snapshot_sender.send(experiment));
        ASSERT_TRUE(next_result().has_value());
    };
    Experiment gone = snapshot("x");
    gone.state_file = dir.path() / "deleted" / "e.kst";
    Experiment no_file = snapshot("x");
    no_file.state_file.reset();
    const std::string gone_line = "Failed to save experiment to " + gone.state_file->string() +
                                  ": No such file or directory (os error 2)";
    const std::string no_file_line =
        "Failed to save experiment: Unable to save experiment state. Target location has not been provided.";
    const std::string recovered_line = "Saved experiment to " + file.string() + " after 4 failed saves";

    // Sequence: three "gone" failures give one line, a different failure starts a new run, the
    // good save reports recovery after 4 failed saves, and "gone" again starts another run.
    for (int i = 0; i < 3; ++i) save(gone);
    save(no_file);
    save(snapshot("fine"));
    save(gone);
    EXPECT_EQ(capture.count(gone_line), 2u) << "once for each of its two runs";
    EXPECT_TRUE(capture.contains(log::Level::error, kTarget, gone_line));
    EXPECT_TRUE(capture.contains(log::Level::error, kTarget, no_file_line));
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, recovered_line));
    std::vector<std::string> lines;
    for (const log::Record& record : capture.records()) {
        if (record.target == kTarget) lines.push_back(record.text);
    }
    // The saver's lines, in the order they were written.
    EXPECT_EQ(lines, (std::vector<std::string>{gone_line, no_file_line, recovered_line, gone_line}));
}

// Saves written in place, in a folder that refuses new files, are not
// atomic: the log says so at the first of each run of them.
TEST(SaveLog, WarnsOnceForEachRunOfSavesWrittenInPlace) {
    log::Capture capture;
    SaveLog save_log;
    const std::filesystem::path file = "/shared/e.kst";
    // Two runs of in-place saves split by one atomic save give two warnings, and the atomic save
    // logs nothing.
    for (const WriteMethod method : {WriteMethod::InPlace, WriteMethod::InPlace, WriteMethod::Atomic,
                                     WriteMethod::InPlace, WriteMethod::InPlace}) {
        save_log.saved(file, method);
    }
    const std::string line =
        "Saved experiment to /shared/e.kst in place, not atomically: its folder does not allow new files, so a crash "
        "while saving can damage it";
    EXPECT_TRUE(capture.contains(log::Level::warn, kTarget, line));
    EXPECT_EQ(capture.count(line), 2u);
    EXPECT_EQ(capture.records().size(), 2u);
}

}  // namespace
}  // namespace kst::experiment_saver
