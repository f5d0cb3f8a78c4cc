// The application object driven headless: what it restores at start, what
// each frame does and what it leaves in the store.
#include "app.h"

#include <gtest/gtest.h>

#include "models/settings.h"
#include "platform/runtime/runtime.h"
#include "support/temp_dir.h"
#include "ui_support/frame_driver.h"

namespace kst {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class KestraneApp : public ::testing::Test {
protected:
    void SetUp() override { settings::set_feature_enabled(Feature::AiBandDetection, true); }

    // The application made the way the window shell makes it.
    std::unique_ptr<Kestrane> start(state::Store* with_store) {
        gui::CreationContext creation{driver.ctx(), with_store};
        return std::make_unique<Kestrane>(creation, &log_file_info);
    }
    void frame(Kestrane& app, state::Store* with_store) {
        gui::Frame shell_frame{with_store};
        driver.frame([&] { app.update(driver.ctx(), shell_frame); });
    }

    runtime::Runtime runtime;
    runtime::Runtime::EnterGuard entered = runtime.enter();
    test::TempDir dir;
    test::FrameDriver driver;
    LogFileInfo log_file_info{.dir = "/tmp", .name = "kestrane"};
    state::Store store{dir.path() / "kestrane" / "kestrane-state.txt"};
};

TEST_F(KestraneApp, AFirstStartLoadsNothingAndWritesTheStateAtTheFirstFrame) {
    const auto app = start(&store);
    EXPECT_EQ(app->state().load_state, AppLoadState::Loaded) << "on_load ran";
    EXPECT_TRUE(app->state().save_sender);
    EXPECT_FALSE(app->state().current_experiment);

    frame(*app, &store);
    const auto written = store.get_string(kAppStateKey);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->starts_with("(current_experiment_metadata:None,stats:(")) << *written;
    EXPECT_EQ(driver.ctx().repaint_delay(), std::chrono::duration<double>(1s)) << "a frame at least once a second";
    EXPECT_EQ(app->state().stats.frame_times.size(), 1u);
}

TEST_F(KestraneApp, WithoutAStoreTheDefaultStateIsUsedAndNothingLoaded) {
    const auto app = start(nullptr);
    EXPECT_EQ(app->state().load_state, AppLoadState::NothingLoaded);
    EXPECT_FALSE(app->state().save_sender);
    frame(*app, nullptr);
    EXPECT_EQ(app->state().stats.frame_times.size(), 1u);
}

TEST_F(KestraneApp, AnUnreadableEntryStartsFromTheDefaultsAndIsReplacedAtTheNextFrame) {
    struct Case {
        const char* text;
        bool switch_on;  // what the text's switches leave
    };
    const Case cases[] = {
        {"(current_experiment_metadata:Some((workspace:Some(\"/w\"))),stats:(opened_image_count:", true},
        {"(current_experiment_metadata:Some((workspace:Some(\"/w\"))),settings:(features:{AiBandDetection:false})",
         false},
        {"(current_experiment_metadata:Some((workspace:Some(\"/w\"))),settings:(features:{AiBandDetection:false}))x",
         false},
    };
    for (const Case& c : cases) {
        settings::set_feature_enabled(Feature::AiBandDetection, true);
        store.set_string(kAppStateKey, c.text);
        const auto app = start(&store);
        EXPECT_EQ(settings::feature_enabled(Feature::AiBandDetection), c.switch_on) << c.text;
        EXPECT_FALSE(app->state().current_experiment_metadata) << c.text;
        EXPECT_EQ(app->state().load_state, AppLoadState::Loaded) << c.text;

        frame(*app, &store);
        EXPECT_TRUE(store.get<AppState>(kAppStateKey)) << "replaced by a readable text: " << c.text;
    }
}

TEST_F(KestraneApp, ClosingTheWindowStoresTheStateOfTheLastFrame) {
    const fs::path workspace = dir.path() / "gels";
    fs::create_directories(workspace);
    auto app = start(&store);
    dialogs::ScriptedFileDialogs answers;
    answers.push_answer(workspace);
    app->state().load_or_create(answers);
    frame(*app, &store);
    settings::set_feature_enabled(Feature::AiBandDetection, false);

    // The shell's save point at close: the application's entry, then the file.
    app->save(store);
    ASSERT_TRUE(store.flush());
    app.reset();

    settings::set_feature_enabled(Feature::AiBandDetection, true);
    const state::Store reopened = state::Store::open(store.file());
    const auto restored = reopened.get<AppState>(kAppStateKey);
    ASSERT_TRUE(restored);
    ASSERT_TRUE(restored->current_experiment_metadata);
    EXPECT_EQ(restored->current_experiment_metadata->workspace, workspace);
    EXPECT_FALSE(settings::feature_enabled(Feature::AiBandDetection));
}

TEST_F(KestraneApp, ASecondStartReopensTheRememberedWorkspace) {
    const fs::path workspace = dir.path() / "gels";
    fs::create_directories(workspace);
    store.set_string(kAppStateKey, "(current_experiment_metadata:Some((workspace:Some(\"" + workspace.string() + "\"))))");
    const auto app = start(&store);
    ASSERT_TRUE(app->state().current_experiment);
    EXPECT_EQ(app->state().current_experiment->metadata.workspace, workspace);
}

}  // namespace
}  // namespace kst
