/*
 * Tests the process-wide band detection model loader. try_load fills the shared session slot and
 * the load state, and logs under the module's target. A failed load queues one alert and can be
 * retried later. set_model_load_state gives up when its lock is busy. The helpers read the shared
 * slots straight after try_lock, so each check assumes nothing else holds those locks at that
 * moment.
 */
#include "image_processing/band_detection_model.h"

#include <gtest/gtest.h>

#include "models/alert.h"
#include "platform/log/capture.h"

namespace kst::band_detection_model {
namespace {

// Each test runs in its own process: the slot and the state start empty.

constexpr std::string_view kTarget = "kst_common::image_processing::band_detection_model";

// try_lock is dereferenced at once, which holds only while no test scope keeps the state or slot
// locked.
ModelLoadState state() { return **BAND_DETECTION_MODEL_LOAD_STATE().try_lock(); }
bool slot_holds_session() { return (*BAND_DETECTION_MODEL().try_lock())->has_value(); }
std::vector<state::Alert> alerts() { return *ALERTS().lock(); }

TEST(BandDetectionModel, LoadsTheEmbeddedModelOnce) {
    EXPECT_EQ(state(), ModelLoadState::NotLoaded);
    log::Capture capture;
    ASSERT_TRUE(try_load());
    EXPECT_EQ(state(), ModelLoadState::Loaded);
    EXPECT_TRUE(slot_holds_session());
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Attempting to enable CoreML execution provider for Apple target."));
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Band detection model loaded successfully"));

    capture.clear();
    // A second call still reports success, but it logs "already loaded" and builds no new session.
    ASSERT_TRUE(try_load());
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, "Band detection model already loaded"));
    EXPECT_EQ(capture.count("Band detection model loaded successfully"), 0u);
    EXPECT_EQ(state(), ModelLoadState::Loaded);
    EXPECT_TRUE(alerts().empty());
}

TEST(BandDetectionModel, FailedLoadAlertsOnceAndCanBeRetried) {
    // A library path that cannot exist is enough to force the load failure.
    onnx::set_library_path("/nonexistent/libonnxruntime.so.1");
    log::Capture capture;
    const auto failed = try_load();
    ASSERT_FALSE(failed);
    EXPECT_EQ(state(), ModelLoadState::Failed);
    EXPECT_FALSE(slot_holds_session());
    EXPECT_TRUE(capture.contains(log::Level::error, kTarget,
                                 "Failed to load band detection model: " + failed.error().text()));
    // The alert queue is shared. Exactly one entry shows that a failure raises its alert once.
    const auto queued = alerts();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued.front(), alert::alert_from_code(AlertCode::ModelLoadFailed));
    EXPECT_EQ(queued.front().message,
              "Failed to load the band detection model.\nRestart the app and contact support if the issue "
              "persists.\nYou may continue but expect significantly degraded performance.");
    EXPECT_EQ(queued.front().kind, state::AlertKind::Warning);

    // Switching the feature on again retries; with the library back it loads.
    onnx::set_library_path(onnx::default_library_path());
    capture.clear();
    ASSERT_TRUE(try_load());
    EXPECT_EQ(state(), ModelLoadState::Loaded);
    EXPECT_TRUE(slot_holds_session());
    // The retry queues nothing new and does not clear the earlier alert, so the count stays at 1.
    EXPECT_EQ(alerts().size(), 1u);
}

// The state change uses try_lock. While the lock is held the change is dropped, so Loading
// survives. After poison() a later set does not clear the poison, and try_lock keeps failing.
TEST(BandDetectionModel, StateChangeIsSkippedWhileItsLockIsBusy) {
    set_model_load_state(ModelLoadState::Loading);
    {
        auto held = BAND_DETECTION_MODEL_LOAD_STATE().try_lock();
        ASSERT_TRUE(held);
        set_model_load_state(ModelLoadState::Failed);
    }
    EXPECT_EQ(state(), ModelLoadState::Loading);

    BAND_DETECTION_MODEL_LOAD_STATE().poison();
    set_model_load_state(ModelLoadState::Loaded);
    EXPECT_FALSE(BAND_DETECTION_MODEL_LOAD_STATE().try_lock());
}

// With the slot locked here, try_load still succeeds and marks the state Loaded, but the slot it
// could not lock stays empty.
TEST(BandDetectionModel, BusySlotMakesTryLoadBuildAFreshSessionWithoutStoringIt) {
    auto held = BAND_DETECTION_MODEL().try_lock();
    ASSERT_TRUE(held);
    ASSERT_TRUE(try_load());
    EXPECT_EQ(state(), ModelLoadState::Loaded);
    EXPECT_FALSE((*held)->has_value());
}

}  // namespace
}  // namespace kst::band_detection_model
