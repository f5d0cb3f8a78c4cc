/*
 * Tests of the page widget run through an app harness that owns the state, a frame driver and a
 * draw callback. The process-wide alert list and toast queue are locked from a second thread with
 * HeldElsewhere. This checks that a busy list is skipped for that frame and kept, not lost. Other
 * tests cover the spinner's repaint request, the settings flag and explorer width kept in widget
 * memory across a restart, and the saved-state chip following a background save.
 */
#include "widgets/page.h"

#include <future>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/toast.h"
#include "platform/time.h"
#include "ui_state/explorer_panel_ui_state.h"
#include "ui_state/page_ui_state.h"
#include "ui_state/ui_state_memory.h"
#include "ui_support/app_harness.h"

namespace kst::widgets {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Holds a process-wide lock from another thread while it lives, as a
// producer on another thread would.
template <typename T>
class HeldElsewhere {
public:
    // The constructor returns only once the worker thread holds the lock. The lock stays held
    // until the destructor fulfils release_, so the object's lifetime is exactly the busy span.
    explicit HeldElsewhere(Guarded<T>& guarded) {
        std::promise<void> locked;
        holder_ = std::thread([&guarded, &locked, this] {
            auto held = guarded.lock();
            locked.set_value();
            release_.get_future().wait();
        });
        locked.get_future().wait();
    }
    // Fulfilling release_ lets the worker drop its lock and end, and join waits for that. The lock
    // is therefore free once the destructor returns.
    ~HeldElsewhere() {
        release_.set_value();
        holder_.join();
    }
    // Copying is deleted because the worker captures this and the object owns a running thread.
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

private:
    std::promise<void> release_;
    std::thread holder_;
};

TEST(Page, WithoutAnExperimentItShowsTheMenuBarTheStatusBarAndTheAlertsOnly) {
    test::AppHarness app;
    alert::add_alert_from_code(AlertCode::WorkspaceMissing);
    app.frame();
    const std::vector<std::string> labels = app.driver().item_labels();
    // Checked first so that the four-label slice below stays inside the vector.
    ASSERT_GE(labels.size(), 5u);
    EXPECT_THAT(std::vector<std::string>(labels.begin(), labels.begin() + 4),
                ElementsAre("File", "Edit", "Settings", "Help"));
    EXPECT_THAT(labels, Contains(std::string(alert::alert_msg(AlertCode::WorkspaceMissing))));
    EXPECT_THAT(labels, Contains(::testing::StartsWith("Last Saved: ")));
    EXPECT_THAT(labels, Not(Contains("Metadata"))) << "no explorer without an experiment";
}

TEST(Page, ABusyAlertListIsNotDrawnAndKeepsItsAlerts) {
    test::AppHarness app;
    alert::add_alert_from_code(AlertCode::WorkspaceMissing);
    const std::string message(alert::alert_msg(AlertCode::WorkspaceMissing));
    {
        // While the alert list is locked elsewhere, the frame must finish without drawing it. Once
        // the scope ends the next frame shows the alert, and the list still has its one entry.
        const HeldElsewhere busy(ALERTS());
        app.frame();
        EXPECT_FALSE(app.driver().find_item(message));
    }
    app.frame();
    EXPECT_TRUE(app.driver().find_item(message));
    EXPECT_EQ(ALERTS().lock()->size(), 1u);
}

TEST(Page, OfFiveToastsQueuedInOneFrameTheNewestThreeRemain) {
    test::AppHarness app;
    for (const ToastCode code : {ToastCode::ExperimentLoaded, ToastCode::ExperimentSaved,
                                 ToastCode::ExperimentClosed, ToastCode::UndoPerformed, ToastCode::RedoPerformed}) {
        toast::add_toast_from_code(code);
    }
    {
        // With the queue busy in the first frame all five toasts stay queued. The next frame takes
        // them and keeps the newest three: the last three of the five added.
        const HeldElsewhere busy(TOASTS());
        app.frame();
    }
    EXPECT_EQ(TOASTS().lock()->size(), 5u) << "a busy queue is left for a later frame";
    app.frame();
    EXPECT_THAT(test::AppHarness::toast_messages(),
                ElementsAre("Experiment Closed", "Undo Performed", "Redo Performed"));
}

TEST(Page, WhileAnExperimentIsOpenedTheCentralPanelShowsASpinner) {
    test::AppHarness app;
    app.state().load_state = AppLoadState::Loading;
    // Page::show is called directly with a null second argument. A repaint delay of zero asks for
    // the very next frame while loading; once loaded, no request is left.
    app.driver().frame([&] { Page{}.show(app.state(), nullptr, app.driver().ctx()); });
    ASSERT_TRUE(app.driver().ctx().repaint_delay());
    EXPECT_EQ(app.driver().ctx().repaint_delay()->count(), 0.0) << "the spinner asks for the next frame";
    app.state().load_state = AppLoadState::Loaded;
    app.driver().frame([&] { Page{}.show(app.state(), nullptr, app.driver().ctx()); });
    EXPECT_FALSE(app.driver().ctx().repaint_delay());
}

TEST(Page, TheSettingsButtonOpensTheDialogDoneClosesItAndTheFlagSurvivesARestart) {
    test::AppHarness app;
    app.frame();
    app.driver().click_item("Settings", app.draw);
    app.frame();
    EXPECT_TRUE(app.driver().find_item("Done"));
    // The open flag lives in the page's widget memory and is read back through load_from_ctx.
    EXPECT_TRUE(ui_state::load_from_ctx<PageUiState>(app.driver().ctx())->show_settings);

    // restart keeps the widget memory, which is why the dialog is found again after two frames.
    app.restart();
    app.driver().frames(2, app.draw);
    EXPECT_TRUE(app.driver().find_item("Done")) << "open again after a restart";
    app.driver().click_item("Done", app.draw);
    EXPECT_FALSE(app.driver().find_item("Done"));
    EXPECT_FALSE(ui_state::load_from_ctx<PageUiState>(app.driver().ctx())->show_settings);
}

TEST(Page, TheExplorerWidthIsRememberedOnlyAfterAChangeOfMoreThanAPoint) {
    test::AppHarness app;
    app.open_workspace();
    app.frame();
    ASSERT_TRUE(app.driver().find_item("Metadata"));
    auto stored = [&] { return ui_state::load_from_ctx<ExplorerPanelUiState>(app.driver().ctx()); };
    // Nothing is stored until a drag changes the width.
    EXPECT_FALSE(stored()) << "the default width is not written";

    // The drag handle is the strip right of the panel, 150 points wide at
    // first.
    const ImRect header = app.driver().find_item("Data")->rect;
    // x = 153 lies in the handle strip just right of the 150-point panel.
    const ImVec2 handle(153.0F, header.GetCenter().y + 200.0F);
    app.driver().drag(handle, ImVec2(handle.x + 1.0F, handle.y), 1, app.draw);
    EXPECT_EQ(app.driver().find_item("Data")->rect.Max.x, header.Max.x + 1.0F) << "the panel is a point wider";
    EXPECT_FALSE(stored()) << "a change of one point is not written";
    // Worked numbers: from 150, the one-point drag gives 151 and is not stored. Thirty more points
    // give 181, a change of more than a point, so 181 is written.
    app.driver().drag(ImVec2(handle.x + 1.0F, handle.y), ImVec2(handle.x + 31.0F, handle.y), 3, app.draw);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->width, 181.0F);

    app.restart();
    app.driver().frames(2, app.draw);
    // After the restart the panel comes back 31 points wider than at first, the stored 181.
    EXPECT_EQ(app.driver().find_item("Data")->rect.Max.x, header.Max.x + 31.0F) << "the width at the next start";
}

TEST(Page, TheSavedStateChipTurnsUnsavedAfterAnEditAndBackWhenASaveIsReported) {
    test::AppHarness app;
    app.open_workspace();
    // The chip's hover text, the pointer resting on the chip.
    auto chip_says = [&] {
        // The label embeds the last-saved time, so the lookup is rebuilt from the current state on
        // each call and misses if the label has changed.
        const auto chip = app.driver().find_item("Last Saved: " + time::local_time_text(app.state().last_saved));
        if (!chip) return std::string("no chip");
        app.driver().move_pointer(chip->rect.GetCenter());
        app.driver().frames(2, app.draw);
        for (const char* text : {"All changes are saved.", "There are unsaved changes."}) {
            if (app.driver().find_item(text)) return std::string(text);
        }
        return std::string("no hover text");
    };
    // Frames until the save task reported the last change, for up to 10 s.
    auto wait_for_save = [&] {
        // Up to 1000 rounds of 10 ms make the 10 s limit. The loop stops as soon as last_saved
        // reaches last_change, and the extra frame after it draws the chip with the new state.
        for (int i = 0; i < 1000 && app.state().last_saved < app.state().last_change; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            app.frame();
        }
        app.frame();
    };
    wait_for_save();
    EXPECT_EQ(chip_says(), "All changes are saved.") << "the experiment was written once after opening";

    // A save that fails leaves the change unsaved.
    Experiment& experiment = *app.state().current_experiment;
    const std::filesystem::path state_file = *experiment.state_file;
    // A state file in a folder that does not exist makes the save fail. The name edit and the
    // following frame are the change, and 200 ms gives the save attempt time to run.
    experiment.state_file = app.workspace() / "missing" / "experiment.kst";
    experiment.metadata.name = "Blot 7";
    app.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(chip_says(), "There are unsaved changes.");

    // The real path is restored and another edit made, so this save succeeds and the chip goes
    // back to saved.
    experiment.state_file = state_file;
    experiment.metadata.name = "Blot 8";
    app.frame();
    wait_for_save();
    EXPECT_EQ(chip_says(), "All changes are saved.");
}

}  // namespace
}  // namespace kst::widgets
