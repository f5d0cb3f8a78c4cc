// The application state's lifecycle: restoring, opening, closing and the
// per-frame bookkeeping, with the real save task and an injected clock.
#include "models/app.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "image_processing/band_detection_model.h"
#include "models/alert.h"
#include "models/experiment_json.h"
#include "models/settings.h"
#include "models/toast.h"
#include "platform/image/decode_fixtures.h"
#include "platform/log/capture.h"
#include "platform/runtime/runtime.h"
#include "support/notifications.h"
#include "support/sample_records.h"
#include "support/temp_dir.h"

namespace kst {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

// The log target that captured records are matched against.
constexpr std::string_view kTarget = "kst_common::models::app";

// Answers the folder dialog from a list and records the titles asked with.
class FolderAnswers final : public dialogs::FileDialogs {
public:
    // pick_folder returns this answer on every call; nullopt acts as a cancelled dialog.
    explicit FolderAnswers(std::optional<fs::path> answer) : answer_(std::move(answer)) {}
    std::optional<fs::path> pick_folder(std::string_view title) override {
        titles.emplace_back(title);
        return answer_;
    }
    // Save dialogs always come back cancelled.
    std::optional<fs::path> save_file(std::string_view, std::string_view, const std::optional<fs::path>&) override {
        return std::nullopt;
    }

    std::vector<std::string> titles;

private:
    std::optional<fs::path> answer_;
};

// Gives each test its own runtime, entered for the fixture's lifetime, a manual clock installed as
// the global clock, a temp workspace and a log capture. Members are built in declaration order, so
// the runtime exists before it is entered and the clock exists before it is installed.
class AppLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // Toasts and alerts are process-wide lists, so they are cleared to keep one test's
        // messages out of the next.
        TOASTS().lock()->clear();
        ALERTS().lock()->clear();
        test::PngFixture png;
        png.width = 4;
        png.height = 2;
        // The workspace holds one 4 by 2 PNG, which becomes the experiment's single image.
        test::write_png(workspace.path() / "gel.png", png);
    }

    // One frame that draws nothing and lasts 16 ms.
    void frame(AppState& state, state::Store* store = nullptr) {
        // The frame starts at the current clock time and ends 16 ms later on the clock, with 0.016
        // s added to the input time.
        state.on_update_start(clock.now());
        clock.advance(16ms);
        input_time += 0.016;
        state.on_update_end(input_time, store, clock.now());
    }

    // A state with its save task running that has opened the workspace.
    AppState opened() {
        AppState state;
        // on_load starts the save task before the workspace is opened.
        state.on_load();
        FolderAnswers answers(workspace.path());
        state.load_or_create(answers);
        return state;
    }

    // The experiment file of the open experiment once the save task has
    // written `experiment` into it.
    static void wait_for_file(const Experiment& experiment) {
        // The expected text is what write_experiment_json gives for the experiment. The file is
        // written on the save task, so it is polled against real steady_clock time for up to 20 s;
        // the manual clock does not advance here.
        const std::string expected = *write_experiment_json(experiment);
        const auto deadline = steady_clock::now() + 20s;
        while (test::read_file(*experiment.state_file) != expected) {
            ASSERT_LT(steady_clock::now(), deadline) << "the experiment file was not written";
            std::this_thread::sleep_for(1ms);
        }
    }

    static std::vector<std::string> toasts() { return test::toast_messages(); }
    static std::vector<std::string> alerts() {
        std::vector<std::string> messages;
        // Reads the messages under the alerts lock.
        for (const state::Alert& alert : *ALERTS().lock()) messages.push_back(alert.message);
        return messages;
    }

    runtime::Runtime runtime;
    runtime::Runtime::EnterGuard entered = runtime.enter();
    time::ManualClock clock{sys_days{2025y / June / 1}};
    time::ScopedClock installed{clock};
    double input_time = 0.0;
    test::TempDir workspace;
    log::Capture capture;
};

TEST_F(AppLifecycle, AFreshStateHasNothingUnsaved) {
    const AppState state;
    EXPECT_EQ(state.load_state, AppLoadState::NothingLoaded);
    // A fresh state has last_change no later than last_saved, which means nothing is unsaved.
    EXPECT_LE(state.last_change, state.last_saved);
    EXPECT_EQ(state.undoer.settings().max_undos, 100u);
    // The undoer defaults are 100 undos, a stable time of 1.0 and an auto-save interval of 30.0.
    EXPECT_EQ(state.undoer.settings().stable_time, 1.0F);
    EXPECT_EQ(state.undoer.settings().auto_save_interval, 30.0F);
}

TEST_F(AppLifecycle, RestoringWithoutAWorkspaceOpensNothingButStartsTheRest) {
    // Two cases are tried: nothing restored, and restored metadata without a workspace.
    const std::optional<ExperimentMetadata> restored[] = {std::nullopt, test::metadata_in(std::nullopt)};
    for (const auto& metadata : restored) {
        // The model is loaded whatever the switch says.
        settings::set_feature_enabled(Feature::AiBandDetection, false);
        AppState state;
        state.current_experiment_metadata = metadata;
        state.stats.frame_times = {16.0};
        state.on_load();
        EXPECT_EQ(state.load_state, AppLoadState::Loaded);
        EXPECT_FALSE(state.current_experiment);
        EXPECT_FALSE(state.current_experiment_metadata);
        EXPECT_TRUE(state.save_sender && state.save_results);
        EXPECT_TRUE(state.stats.frame_times.empty());
        // The band detection model reaches Loaded even though the feature switch was turned off.
        EXPECT_EQ(**BAND_DETECTION_MODEL_LOAD_STATE().try_lock(), ModelLoadState::Loaded);
        EXPECT_TRUE(toasts().empty());
    }
}

TEST_F(AppLifecycle, RestoringAWorkspaceReopensIt) {
    AppState state;
    state.current_experiment_metadata = test::metadata_in(workspace.path(), "as restored");
    state.on_load();
    EXPECT_EQ(state.load_state, AppLoadState::Loaded);
    ASSERT_TRUE(state.current_experiment);
    EXPECT_EQ(state.current_experiment->data.images.size(), 1u);
    // Reopening leaves the restored metadata as it was, including its name, instead of replacing
    // it with the experiment's own.
    EXPECT_EQ(state.current_experiment_metadata->name, "as restored") << "left as restored";
    EXPECT_EQ(toasts(), std::vector<std::string>{"Experiment Loaded"});
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Experiment loaded successfully"));
}

TEST_F(AppLifecycle, ARestoredWorkspaceThatIsGoneFailsAndIsForgotten) {
    AppState state;
    state.current_experiment_metadata = test::metadata_in(workspace.path() / "gone");
    state.on_load();
    EXPECT_EQ(state.load_state, AppLoadState::Failed);
    EXPECT_FALSE(state.current_experiment);
    // The metadata is cleared, so the stored state no longer names the missing workspace.
    EXPECT_FALSE(state.current_experiment_metadata) << "the next start opens nothing";
    EXPECT_EQ(alerts(), std::vector<std::string>{"Workspace does not exist."});
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AppLifecycle, OpeningAsksForTheWorkspaceAndRemembersIt) {
    AppState state;
    state.on_load();
    FolderAnswers answers(workspace.path());
    state.load_or_create(answers);
    // The dialog is asked once, with this title.
    EXPECT_EQ(answers.titles, std::vector<std::string>{"Open: Select Experiment Workspace"});
    EXPECT_EQ(state.load_state, AppLoadState::Loaded);
    ASSERT_TRUE(state.current_experiment);
    EXPECT_EQ(state.current_experiment_metadata, state.current_experiment->metadata);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Experiment Loaded"});
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Experiment opened successfully"));
    // Opening counts as a new experiment in the usage stats.
    EXPECT_EQ(state.stats.new_experiment_count, 1u);
}

TEST_F(AppLifecycle, OpeningAFolderThatIsGoneFails) {
    AppState state;
    state.on_load();
    FolderAnswers answers(workspace.path() / "gone");
    state.load_or_create(answers);
    EXPECT_EQ(state.load_state, AppLoadState::Failed);
    EXPECT_FALSE(state.current_experiment);
    EXPECT_FALSE(state.current_experiment_metadata);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Workspace does not exist."});
}

TEST_F(AppLifecycle, CancellingTheFolderDialogChangesNothingVisible) {
    AppState state;
    state.on_load();
    FolderAnswers cancelled(std::nullopt);
    state.load_or_create(cancelled);
    // Cancelling keeps the Loaded state and adds no experiment, toast or alert.
    EXPECT_EQ(state.load_state, AppLoadState::Loaded);
    EXPECT_FALSE(state.current_experiment);
    EXPECT_FALSE(state.current_experiment_metadata);
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(AppLifecycle, OpeningSavesTheExperimentOnceInTheFirstFrame) {
    AppState state = opened();
    ASSERT_TRUE(state.current_experiment);
    // Opening writes nothing yet; the first frame sends the experiment to the save task.
    EXPECT_FALSE(fs::exists(*state.current_experiment->state_file));

    clock.advance(1s);
    frame(state);
    // The frame records the hash it sent and stamps last_change with the frame's end time.
    EXPECT_EQ(state.last_sent_hash, hash_value(*state.current_experiment));
    EXPECT_EQ(state.last_change, clock.now());
    wait_for_file(*state.current_experiment);
    EXPECT_EQ(state.undoer.undo_count(), 1u) << "the opened experiment is the first undo point";

    const time::UtcTime sent = state.last_change;
    frame(state);
    // A second frame with the same hash leaves last_change alone.
    EXPECT_EQ(state.last_change, sent) << "an unchanged experiment is not sent again";
}

TEST_F(AppLifecycle, AnEditIsSentAndTheSaveTimeComesBack) {
    AppState state = opened();
    frame(state);
    wait_for_file(*state.current_experiment);

    clock.advance(1s);
    state.current_experiment->metadata.name = "Gel 7";
    frame(state);
    EXPECT_EQ(state.last_change, clock.now());
    wait_for_file(*state.current_experiment);
    const auto deadline = steady_clock::now() + 20s;
    // Save times are taken in on_update_start, so frames keep running until a returned time
    // reaches last_change.
    while (state.last_saved < state.last_change) {
        ASSERT_LT(steady_clock::now(), deadline) << "no save time came back";
        std::this_thread::sleep_for(1ms);
        frame(state);
    }
}

TEST_F(AppLifecycle, ReopeningTheSameExperimentSendsNothingWhenItsHashIsTheSame) {
    AppState state = opened();
    frame(state);
    wait_for_file(*state.current_experiment);
    state.close_experiment();
    frame(state);

    FolderAnswers answers(workspace.path());
    // The reopened experiment hashes to last_sent_hash, so the next frame sends nothing.
    state.load_or_create(answers);
    ASSERT_TRUE(state.current_experiment);
    const time::UtcTime sent = state.last_change;
    clock.advance(1s);
    frame(state);
    EXPECT_EQ(state.last_change, sent);
}

TEST_F(AppLifecycle, DecodingOrReleasingPixelsSendsNothing) {
    AppState state = opened();
    frame(state);
    const time::UtcTime sent = state.last_change;
    ImageData& image = state.current_experiment->data.images.at(0);

    // Loading the image and then dropping its processor both leave last_change unchanged, so pixel
    // state does not count as a change.
    image.try_load_image();
    ASSERT_EQ(image.load_state, ImageLoadState::Loaded);
    frame(state);
    image.processor.reset();
    frame(state);
    EXPECT_EQ(state.last_change, sent);
}

// The save task writes stored fields only; a snapshot that shared the shown
// image's pixels kept them alive until it was written.
TEST_F(AppLifecycle, ASnapshotSentForSavingHoldsNoPixels) {
    AppState state = opened();
    // The sender is replaced with one whose receiver the test holds, so the snapshot can be
    // inspected.
    auto [sender, receiver] = runtime::channel<Experiment>();
    state.save_sender = std::move(sender);
    ImageData& image = state.current_experiment->data.images.at(0);
    image.try_load_image();
    ASSERT_EQ(image.load_state, ImageLoadState::Loaded);

    frame(state);
    const auto snapshot = receiver.try_recv();
    ASSERT_TRUE(snapshot);
    // The snapshot equals the current experiment even though it holds no processor.
    EXPECT_EQ(*snapshot, *state.current_experiment);
    EXPECT_FALSE(snapshot->data.images.at(0).processor);
    EXPECT_TRUE(image.processor) << "the shown image keeps its own";
}

TEST_F(AppLifecycle, ClosingSendsTheLastChangeAndForgetsTheWorkspace) {
    AppState state = opened();
    frame(state);
    TOASTS().lock()->clear();

    state.current_experiment->metadata.description = "last words";
    const Experiment last = *state.current_experiment;
    // Closing sends the final edit at once, then clears the experiment and its metadata and shows
    // a toast.
    state.close_experiment();
    EXPECT_EQ(state.last_sent_hash, hash_value(last));
    EXPECT_FALSE(state.current_experiment);
    EXPECT_FALSE(state.current_experiment_metadata);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Experiment Closed"});
    wait_for_file(last);

    frame(state);
    // After a frame with no experiment, the undo history is empty.
    EXPECT_EQ(state.undoer.undo_count(), 0u) << "the history restarts without an experiment";
}

TEST_F(AppLifecycle, ElevenFramesKeepTheLastTenFrameTimes) {
    AppState state;
    for (int i = 1; i <= 11; ++i) {
        state.on_update_start(clock.now());
        // Each frame ends i ms plus 500 µs after it starts: 1.5, 2.5 … 11.5 ms. The window of ten
        // drops the first frame's 1.5.
        state.on_update_end(0.0, nullptr, clock.now() + microseconds(1000 * i + 500));
    }
    EXPECT_EQ(state.stats.frame_times,
              (std::vector<double>{2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5}));
}

TEST_F(AppLifecycle, EveryFrameWritesTheStoreEntryUnlessAnExperimentIsBeingOpened) {
    // The store's folder does not exist; the test only reads back entries through get_string.
    state::Store store("/nonexistent/kestrane-state.txt");
    AppState state;
    state.current_experiment_metadata = test::metadata_in("/w");
    state.load_state = AppLoadState::Loading;
    frame(state, &store);
    // While an experiment is loading, the frame writes no entry and keeps the metadata for the
    // experiment being opened.
    EXPECT_FALSE(store.get_string(kAppStateKey)) << "nothing is written while loading";
    EXPECT_TRUE(state.current_experiment_metadata);
    EXPECT_EQ(state.stats.frame_times.size(), 1u);

    state.load_state = AppLoadState::Loaded;
    frame(state, &store);
    // When loaded without an experiment, the frame writes the entry with the metadata it still
    // held, and then clears the metadata.
    EXPECT_EQ(store.get_string(kAppStateKey)->substr(0, 41), "(current_experiment_metadata:Some((uuid:\"");
    EXPECT_FALSE(state.current_experiment_metadata) << "forgotten at the end of a frame without an experiment";
    frame(state, &store);
    // The next frame writes None.
    EXPECT_EQ(store.get_string(kAppStateKey)->substr(0, 33), "(current_experiment_metadata:None");
}

TEST_F(AppLifecycle, SaveResultsAreDrainedTheNewestTimeWinsAndErrorsAreDropped) {
    AppState state;
    auto [sender, receiver] = runtime::channel<experiment_saver::SaveResult>();
    state.save_results = std::move(receiver);
    const time::UtcTime before = state.last_saved;
    // Three results are queued before one update start reads them all.
    ASSERT_TRUE(sender.send(before + 1s));
    ASSERT_TRUE(sender.send(before + 2s));
    ASSERT_TRUE(sender.send(std::unexpected(IoError{IoErrorKind::PermissionDenied, "denied"})));
    state.on_update_start(clock.now());
    // The newest time wins.
    EXPECT_EQ(state.last_saved, before + 2s);
    // The error result is dropped without a log record.
    EXPECT_TRUE(capture.records().empty());
}

// A save task that is gone would only be one that failed. The change is not
// given up: the error is logged and a new task saves it.
TEST_F(AppLifecycle, AGoneSaveTaskIsReplacedAndTheChangeStillSaved) {
    AppState state = opened();
    {
        // The receiver is dropped when this scope ends, so the next send fails.
        auto [sender, receiver] = runtime::channel<Experiment>();
        state.save_sender = std::move(sender);
    }
    frame(state);
    // The failed send is logged as an error. A new save task is started and still writes the file.
    EXPECT_TRUE(capture.contains(log::Level::error, kTarget, "Failed to send experiment for saving, receiver dropped"));
    wait_for_file(*state.current_experiment);
}

}  // namespace
}  // namespace kst
