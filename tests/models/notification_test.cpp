/*
 * Tests the toast and alert queues, TOASTS and ALERTS. Codes must map to fixed numbers, messages,
 * kinds and colours. Adding must keep the order raised and log at a level set by the alert kind.
 * Adding must wait while another holder has the queue locked, and once a queue is poisoned each
 * new entry is dropped with one log message. Both queues are global, so the fixture clears them
 * around each test. The poison test runs outside the fixture and leaves both queues poisoned.
 */
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/toast.h"
#include "platform/log/capture.h"

namespace kst {
namespace {

// Log target that add_alert writes under.
constexpr std::string_view kAlertTarget = "kst_common::models::alert";

class Notifications : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Empties both queues so that the counts in each test start at zero.
    static void clear() {
        TOASTS().lock()->clear();
        ALERTS().lock()->clear();
    }
};

TEST_F(Notifications, ToastsQueueInTheOrderRaisedWithTheirMessages) {
    // Two codes raised one after another; index 0 must hold the first one.
    toast::add_toast_from_code(ToastCode::ReferenceRoiCreated);
    toast::add_toast_from_code(ToastCode::RegionsDetected);
    auto queue = TOASTS().lock();
    ASSERT_EQ(queue->size(), 2u);
    EXPECT_EQ((*queue)[0].message, "Reference ROI Created");
    EXPECT_EQ((*queue)[1].message, "Regions Detected");
    // Only the first toast's duration is checked, as three seconds.
    EXPECT_EQ((*queue)[0].duration, std::chrono::seconds(3));
}

TEST_F(Notifications, ToastCodesKeepTheirNumbersAndMessages) {
    struct Case {
        ToastCode code;
        int number;
        std::string_view message;
    };
    // The numbers are checked as the enum's integer values, so any change to the ToastCode
    // numbering shows up here. The message text is pinned exactly as written.
    const Case cases[] = {
        {ToastCode::Event, 0, "A event occurred."},
        {ToastCode::ExperimentLoaded, 1, "Experiment Loaded"},
        {ToastCode::ExperimentClosed, 3, "Experiment Closed"},
        {ToastCode::ExportSuccessful, 7, "Export Successful"},
        {ToastCode::LaneRemoved, 11, "Lane Removed"},
        {ToastCode::RegionsDetected, 17, "Regions Detected"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.code), c.number) << c.message;
        EXPECT_EQ(toast::toast_msg(c.code), c.message);
    }
    // 9 is cast into ToastCode without a listed message, and toast_msg gives an empty string for
    // it.
    EXPECT_EQ(toast::toast_msg(static_cast<ToastCode>(9)), "") << "a number outside the table";
}

TEST_F(Notifications, AlertRowsCarryTheirNumberKindColourAndMessage) {
    struct Case {
        AlertCode code;
        int number;
        state::AlertKind kind;
        state::Color32 colour;
        std::string_view message;
    };
    // Error kinds pair with kLightRed and warnings with kLightYellow. Success carries no message
    // and a colour of all zero channels.
    const Case cases[] = {
        {AlertCode::AppStateFileReadError, 2, state::AlertKind::Error, alert::kLightRed, "App state file read error."},
        {AlertCode::WorkspaceMissing, 6, state::AlertKind::Error, alert::kLightRed, "Workspace does not exist."},
        {AlertCode::WorkspaceScanIncomplete, 7, state::AlertKind::Warning, alert::kLightYellow,
         "Failed to process all data files in new workspace. Some data may be missing."},
        {AlertCode::Success, 8, state::AlertKind::Success, state::Color32{0, 0, 0, 0}, ""},
        {AlertCode::DataExportFailed, 9, state::AlertKind::Error, alert::kLightRed, "Data export failed."},
        {AlertCode::ModelLoadFailed, 53, state::AlertKind::Warning, alert::kLightYellow,
         "Failed to load the band detection model.\nRestart the app and contact support if the issue persists.\n"
         "You may continue but expect significantly degraded performance."},
        {AlertCode::ImageUnreadable, 55, state::AlertKind::Error, alert::kLightRed,
         "Failed to load image content. Please check the file path and format."},
        {AlertCode::ImageNotFound, 56, state::AlertKind::Error, alert::kLightRed,
         "Image not found. Please check the file path."},
        {AlertCode::LatestExperimentNotOpened, 59, state::AlertKind::Warning, alert::kLightYellow,
         "Failed to open the latest experiment. Please open manually."},
        {AlertCode::WorkspaceInUse, 60, state::AlertKind::Error, alert::kLightRed,
         "This workspace is open in another Kestrane window. Close it there to open it here."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.code), c.number) << c.message;
        // alert_from_code builds the whole alert, and alert_msg alone must return the same
        // message.
        const state::Alert made = alert::alert_from_code(c.code);
        EXPECT_EQ(made.kind, c.kind) << c.number;
        EXPECT_EQ(made.color, c.colour) << c.number;
        EXPECT_EQ(made.message, c.message) << c.number;
        EXPECT_EQ(alert::alert_msg(c.code), c.message);
    }
}

// The Warning kind logs at warn, Success at info and Error at error. An alert built by hand is
// logged the same way as one made from a code.
TEST_F(Notifications, AddAlertLogsAtTheKindsLevel) {
    log::Capture capture;
    alert::add_alert_from_code(AlertCode::WorkspaceScanIncomplete);
    alert::add_alert(state::Alert{"done", state::AlertKind::Success, {}});
    alert::add_alert_from_code(AlertCode::DataExportFailed);
    EXPECT_TRUE(capture.contains(log::Level::warn, kAlertTarget, alert::alert_msg(AlertCode::WorkspaceScanIncomplete)));
    EXPECT_TRUE(capture.contains(log::Level::info, kAlertTarget, "done"));
    EXPECT_TRUE(capture.contains(log::Level::error, kAlertTarget, "Data export failed."));
    EXPECT_EQ(ALERTS().lock()->size(), 3u);
}

TEST_F(Notifications, AddingWaitsForTheDrawingLock) {
    // Holding the lock through try_lock acts as the drawing code holding the queue. While it is
    // held, an add on another thread must wait.
    auto drawing = ALERTS().try_lock();
    ASSERT_TRUE(drawing.has_value());
    std::thread producer([] { alert::add_alert_from_code(AlertCode::WorkspaceMissing); });
    // 20 ms gives the producer time to run; the queue still being empty shows that it has not
    // added past the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE((*drawing)->empty());
    // Releasing the guard lets the producer finish. Joining first makes sure the add has happened
    // before the size is read.
    drawing.reset();
    producer.join();
    EXPECT_EQ(ALERTS().lock()->size(), 1u);
}

TEST(NotificationPoison, APoisonedQueueLosesNotificationsWithAWarning) {
    // A separate queue instance cannot be made, so this test poisons the real
    // ones; it runs last in its own process under ctest.
    try {
        // The throw leaves the scope while the guard is held; the final try_lock check relies on
        // this having poisoned TOASTS.
        auto lock = TOASTS().lock();
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
    ALERTS().poison();
    log::Capture capture;
    // Each add to a poisoned queue logs its failure exactly once and adds nothing.
    toast::add_toast_from_code(ToastCode::ExperimentLoaded);
    alert::add_alert_from_code(AlertCode::AppStateFileReadError);
    EXPECT_EQ(capture.count("Failed to lock TOASTS mutex to add toast."), 1u);
    EXPECT_EQ(capture.count("Failed to lock ALERTS mutex to add alert."), 1u);
    EXPECT_FALSE(TOASTS().try_lock().has_value());
}

}  // namespace
}  // namespace kst
