// One program at a time per workspace: a second program, a real process,
// finds the workspace taken and is told so, and two programs started at
// once make one experiment file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/app.h"
#include "models/experiment.h"
#include "models/experiment_json.h"
#include "models/toast.h"
#include "platform/runtime/runtime.h"
#include "support/sample_records.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kst {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Another program on the workspace: it opens the folder as the program does
// (and writes the experiment file when asked to) and keeps it open until
// `end` or until the object goes.
class OtherProgram {
public:
    explicit OtherProgram(const fs::path& workspace, bool save = false) {
        int to_child[2];
        int from_child[2];
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
        std::string program = KST_HOLD_WORKSPACE_BIN;
        std::string folder = workspace.string();
        std::string save_word = "save";
        std::vector<char*> argv{program.data(), folder.data()};
        if (save) argv.push_back(save_word.data());
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        input_ = to_child[1];
        output_ = from_child[0];
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~OtherProgram() {
        end();
        if (output_ >= 0) ::close(output_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // "open" or "refused", once the program has tried.
    const std::string& answer() {
        char byte = 0;
        while (!answered_ && ::read(output_, &byte, 1) == 1) {
            answered_ = byte == '\n';
            if (!answered_) answer_ += byte;
        }
        answered_ = true;
        return answer_;
    }

    // Closes the program's workspace by ending the program.
    void end() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool answered_ = false;
    std::string answer_;
};

// What another program finds when it tries to open the workspace now.
std::string other_program_finds(const fs::path& workspace) { return OtherProgram(workspace).answer(); }

constexpr std::string_view kInUse = "This workspace is open in another Kestrane window. Close it there to open it here.";

class NoDialogs final : public dialogs::FileDialogs {
public:
    explicit NoDialogs(fs::path folder) : folder_(std::move(folder)) {}
    std::optional<fs::path> pick_folder(std::string_view) override { return folder_; }
    std::optional<fs::path> save_file(std::string_view, std::string_view, const std::optional<fs::path>&) override {
        return std::nullopt;
    }

private:
    fs::path folder_;
};

class WorkspaceLock : public ::testing::Test {
protected:
    void SetUp() override {
        ALERTS().lock()->clear();
        TOASTS().lock()->clear();
        workspace.write("gel.png");
    }

    static std::vector<std::string> alerts() {
        std::vector<std::string> messages;
        for (const state::Alert& alert : *ALERTS().lock()) messages.push_back(alert.message);
        return messages;
    }

    // The experiment files in the workspace.
    std::vector<fs::path> experiment_files() const {
        std::vector<fs::path> files;
        for (const std::string& name : test::entry_names(workspace.path())) {
            if (name.ends_with(".kst")) files.push_back(workspace.path() / name);
        }
        return files;
    }

    // A frame of the application without a window.
    static void frame(AppState& state, double& input_time) {
        state.on_update_start(time::now_utc());
        input_time += 0.016;
        state.on_update_end(input_time, nullptr, time::now_utc());
    }

    test::TempDir workspace;
    AppStats stats;
};

TEST_F(WorkspaceLock, AWorkspaceOpenInAnotherProgramIsNotOpenedUntilThatProgramEnds) {
    std::vector<fs::path> files;
    std::string saved;
    {
        OtherProgram other(workspace.path(), /*save=*/true);
        ASSERT_EQ(other.answer(), "open");
        files = experiment_files();
        ASSERT_EQ(files.size(), 1u);
        saved = test::read_file(files[0]);

        const auto refused = Experiment::load_or_create(workspace.path(), stats);
        ASSERT_FALSE(refused);
        EXPECT_EQ(alerts(), std::vector<std::string>{std::string(kInUse)});
        EXPECT_EQ(experiment_files(), files) << "no experiment file of its own";
        EXPECT_EQ(test::read_file(files[0]), saved);
        EXPECT_EQ(stats.opened_experiment_count + stats.new_experiment_count, 0u);
    }
    const auto opened = Experiment::load_or_create(workspace.path(), stats);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->state_file, files[0]);
    EXPECT_EQ(*write_experiment_json(*opened), saved);
}

TEST_F(WorkspaceLock, ProgramsStartedAtOnceMakeOneExperimentFile) {
    std::vector<std::unique_ptr<OtherProgram>> programs;
    for (int i = 0; i < 4; ++i) programs.push_back(std::make_unique<OtherProgram>(workspace.path(), /*save=*/true));
    // All four are started before any answer is read.
    std::vector<std::string> answers;
    for (const auto& program : programs) answers.push_back(program->answer());
    EXPECT_EQ(std::ranges::count(answers, "open"), 1);
    EXPECT_EQ(std::ranges::count(answers, "refused"), 3);
    EXPECT_EQ(experiment_files().size(), 1u);
}

// The lock is held while the experiment or any copy of it lives in this
// program, which may open the workspace again meanwhile.
TEST_F(WorkspaceLock, TheLastCopyOfTheExperimentReleasesTheWorkspace) {
    std::optional<Experiment> open = *Experiment::load_or_create(workspace.path(), stats);
    std::optional<Experiment> again = *Experiment::load_or_create(workspace.path(), stats);
    std::optional<Experiment> copy = open;
    EXPECT_EQ(copy, open) << "the lock is not part of what an experiment holds";
    open.reset();
    again.reset();
    EXPECT_EQ(other_program_finds(workspace.path()), "refused");
    copy.reset();
    EXPECT_EQ(other_program_finds(workspace.path()), "open");
}

// Closing lets another program in, but only once the last change is saved:
// the snapshot waiting for the save task holds the workspace too.
TEST_F(WorkspaceLock, ClosingReleasesTheWorkspaceAfterTheLastSave) {
    runtime::Runtime runtime;
    const runtime::Runtime::EnterGuard entered = runtime.enter();
    double input_time = 0.0;
    AppState state;
    state.on_load();
    NoDialogs dialogs(workspace.path());
    state.load_or_create(dialogs);
    ASSERT_TRUE(state.current_experiment);
    frame(state, input_time);
    EXPECT_EQ(other_program_finds(workspace.path()), "refused");

    state.current_experiment->metadata.name = "last words";
    const fs::path file = *state.current_experiment->state_file;
    const std::string last = *write_experiment_json(*state.current_experiment);
    state.close_experiment();
    frame(state, input_time);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (other_program_finds(workspace.path()) != "open") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the workspace stays locked after closing";
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(test::read_file(file), last);
}

// The start reopens the workspace of the last run, which another program
// has open: the user is told, nothing is opened and nothing is written.
TEST_F(WorkspaceLock, AStartThatFindsItsWorkspaceOpenElsewhereTellsTheUserAndWritesNothing) {
    OtherProgram other(workspace.path(), /*save=*/true);
    ASSERT_EQ(other.answer(), "open");
    const std::vector<fs::path> files = experiment_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string saved = test::read_file(files[0]);

    runtime::Runtime runtime;
    const runtime::Runtime::EnterGuard entered = runtime.enter();
    double input_time = 0.0;
    AppState state;
    state.current_experiment_metadata = test::metadata_in(workspace.path());
    state.on_load();
    for (int i = 0; i < 3; ++i) frame(state, input_time);
    EXPECT_EQ(state.load_state, AppLoadState::Failed);
    EXPECT_FALSE(state.current_experiment);
    EXPECT_EQ(alerts(), std::vector<std::string>{std::string(kInUse)});
    EXPECT_EQ(experiment_files(), files);
    EXPECT_EQ(test::read_file(files[0]), saved);
}

}  // namespace
}  // namespace kst
