#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/toast.h"
#include "platform/log/capture.h"

namespace kst {
namespace {

constexpr std::string_view kAlertTarget = "kst_common::models::alert";

class Notifications : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        TOASTS().lock()->clear();
        ALERTS().lock()->clear();
    }
};

TEST_F(Notifications, ToastsQueueInTheOrderRaisedWithTheirMessages) {
    toast::add_toast_from_code(16);
    toast::add_toast_from_code(17);
    auto queue = TOASTS().lock();
    ASSERT_EQ(queue->size(), 2u);
    EXPECT_EQ((*queue)[0].message, "Reference ROI Created");
    EXPECT_EQ((*queue)[1].message, "Regions Detected");
    EXPECT_EQ((*queue)[0].duration, std::chrono::seconds(3));
}

TEST_F(Notifications, AlertRowsCarryKindColourAndMessage) {
    struct Case {
        AlertCode code;
        state::AlertKind kind;
        state::Color32 colour;
        std::string_view message;
    };
    const Case cases[] = {
        {2, state::AlertKind::Error, alert::kLightRed, "App state file read error."},
        {7, state::AlertKind::Warning, alert::kLightYellow,
         "Failed to process all data files in new workspace. Some data may be missing."},
        {8, state::AlertKind::Success, state::Color32{0, 0, 0, 0}, ""},
        {53, state::AlertKind::Warning, alert::kLightYellow,
         "Failed to load the band detection model.\nRestart the app and contact support if the issue persists.\n"
         "You may continue but expect significantly degraded performance."},
        {56, state::AlertKind::Error, alert::kLightRed, "Image not found. Please check the file path."},
    };
    for (const Case& c : cases) {
        const state::Alert made = alert::alert_from_code(c.code);
        EXPECT_EQ(made.kind, c.kind) << int(c.code);
        EXPECT_EQ(made.color, c.colour) << int(c.code);
        EXPECT_EQ(made.message, c.message) << int(c.code);
        EXPECT_EQ(alert::alert_msg(c.code), c.message);
    }
}

TEST_F(Notifications, AddAlertLogsAtTheKindsLevel) {
    log::Capture capture;
    alert::add_alert_from_code(7);
    alert::add_alert(state::Alert{"done", state::AlertKind::Success, {}});
    alert::add_alert_from_code(9);
    EXPECT_TRUE(capture.contains(log::Level::warn, kAlertTarget, alert::alert_msg(7)));
    EXPECT_TRUE(capture.contains(log::Level::info, kAlertTarget, "done"));
    EXPECT_TRUE(capture.contains(log::Level::error, kAlertTarget, "Data export failed."));
    EXPECT_EQ(ALERTS().lock()->size(), 3u);
}

TEST_F(Notifications, AddingWaitsForTheDrawingLock) {
    auto drawing = ALERTS().try_lock();
    ASSERT_TRUE(drawing.has_value());
    std::thread producer([] { alert::add_alert_from_code(6); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE((*drawing)->empty());
    drawing.reset();
    producer.join();
    EXPECT_EQ(ALERTS().lock()->size(), 1u);
}

TEST(NotificationPoison, APoisonedQueueLosesNotificationsWithAWarning) {
    // A separate queue instance cannot be made, so this test poisons the real
    // ones; it runs last in its own process under ctest.
    try {
        auto lock = TOASTS().lock();
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
    ALERTS().poison();
    log::Capture capture;
    toast::add_toast_from_code(1);
    alert::add_alert_from_code(2);
    EXPECT_EQ(capture.count("Failed to lock TOASTS mutex to add toast."), 1u);
    EXPECT_EQ(capture.count("Failed to lock ALERTS mutex to add alert."), 1u);
    EXPECT_FALSE(TOASTS().try_lock().has_value());
}

}  // namespace
}  // namespace kst
