/*
 * Tests cover the model_state_icon choice table and the status bar drawn over fixed statistics, a
 * manual clock and the UTC zone, so every label has exact expected text. A last test holds the
 * model load state's lock on another thread. It checks that the icon then shows the unknown mark.
 */
#include "widgets/status_bar.h"

#include <future>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/settings.h"
#include "support/time_zone.h"
#include "ui_support/frame_driver.h"

namespace kst::widgets {
namespace {

// Exact comparison of each channel works because the expected colours come from the same constants
// or the same rgb conversion.
bool same_colour(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// 8-bit channels are scaled to 0..1 with full alpha; for example rgb(255, 128, 128) gives (1.0,
// about 0.502, about 0.502, 1.0).
ImVec4 rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F, static_cast<float>(b) / 255.0F, 1.0F};
}

TEST(ModelStateIcon, TheSwitchDecidesFirstThenTheLoadState) {
    struct Case {
        bool feature_on;
        ModelLoadState load_state;
        std::string icon;
        ImVec4 colour;
        std::string hover_text;
    };
    const StatusColours colours = StatusColours::for_theme(false);
    const ImVec4 feature_off = rgb(255, 128, 128);
    // With the feature off, every load state gives the same cross, colour and disabled text. Only
    // with it on does the load state choose the icon, colour and text.
    const Case cases[] = {
        {false, ModelLoadState::NotLoaded, "\u2716", feature_off, "AI band detection is disabled in settings"},
        {false, ModelLoadState::Loaded, "\u2716", feature_off, "AI band detection is disabled in settings"},
        {false, ModelLoadState::Failed, "\u2716", feature_off, "AI band detection is disabled in settings"},
        {true, ModelLoadState::NotLoaded, "?", colours.error, "Band detection model state unknown. Expect reduced functionality."},
        {true, ModelLoadState::Loading, "\u29D7", rgb(230, 120, 0), "Band detection model loading"},
        {true, ModelLoadState::Loaded, "\u25CF", colours.success, "Band detection model loaded"},
        {true, ModelLoadState::Failed, "\u2716", colours.error, "Failed to load band detection model. Expect reduced functionality."},
    };
    for (const Case& c : cases) {
        const ModelStateIcon icon = model_state_icon(c.feature_on, c.load_state, colours);
        // Names a failing case by its feature flag and load-state number.
        const std::string where = std::to_string(c.feature_on) + "/" + std::to_string(static_cast<int>(c.load_state));
        EXPECT_EQ(icon.icon, c.icon) << where;
        EXPECT_TRUE(same_colour(icon.colour, c.colour)) << where;
        EXPECT_EQ(icon.hover_text, c.hover_text) << where;
    }
}

using ::testing::ElementsAre;
using namespace std::chrono;

// The status bar drawn over statistics of a session that began 90 minutes
// ago, on a year with 2.5 hours before this run.
struct StatusBarHarness {
    // Member order matters: the clock is installed before stats is built. The 12:00:00 save label
    // shows that stats reads noon as its session start. Runtime works out as 2.5 + (90 min 59 s) /
    // 60 min ≈ 4.016, shown as 4.02 hrs.
    time::ManualClock clock{sys_days(2024y / March / 5) + 12h};
    time::ScopedClock scoped_clock{clock};
    test::ScopedTimeZone zone{"UTC0"};
    test::FrameDriver driver;
    AppStats stats;
    // session_start is passed as both the last change and the last save.
    std::function<void()> draw = [this] { StatusBar{stats, stats.session_start, stats.session_start}.ui(); };

    StatusBarHarness() {
        stats.runtime_at_load = 2.5;
        stats.new_experiment_count = 3;
        stats.new_image_count = 42;
        clock.advance(90min + 59s);
    }
};

TEST(StatusBar, ShowsTheSevenItemsInOrder) {
    settings::set_feature_enabled(Feature::AiBandDetection, true);
    band_detection_model::set_model_load_state(ModelLoadState::Loaded);
    StatusBarHarness bar;
    // The mean frame time is (10 + 20 + 15.125) / 3 ≈ 15.042, shown as 15.04 ms.
    bar.stats.frame_times = {10.0, 20.0, 15.125};
    bar.driver.move_pointer(ImVec2(12.0F, 567.0F));
    bar.driver.frame(bar.draw);
    EXPECT_THAT(bar.driver.item_labels(),
                ElementsAre("\u25CF", "Runtime: 4.02 hrs", "Experiments Created: 3", "Images Created: 42",
                            "Pointer Position: 12.0, 567.0", "Mean CPU Usage: 15.04 ms / frame",
                            "Last Saved: 2024-03-05 12:00:00"));
}

TEST(StatusBar, WithoutPointerOrFrameSamplesShowsNotAvailable) {
    StatusBarHarness bar;
    // With no pointer and no frame samples, both labels read N/A.
    bar.driver.remove_pointer();
    bar.driver.frame(bar.draw);
    EXPECT_TRUE(bar.driver.find_item("Pointer Position: N/A"));
    EXPECT_TRUE(bar.driver.find_item("Mean CPU Usage: N/A ms / frame"));
}

TEST(StatusBar, TheModelIconFollowsTheSwitchAndTheLoadStateAndABusyStateReadsUnknown) {
    StatusBarHarness bar;
    band_detection_model::set_model_load_state(ModelLoadState::Failed);
    settings::set_feature_enabled(Feature::AiBandDetection, false);
    bar.driver.frame(bar.draw);
    EXPECT_EQ(bar.driver.items().front().label, "\u2716");
    settings::set_feature_enabled(Feature::AiBandDetection, true);
    band_detection_model::set_model_load_state(ModelLoadState::Loading);
    bar.driver.frame(bar.draw);
    EXPECT_EQ(bar.driver.items().front().label, "\u29D7");

    // Another thread holds the load state's lock for the frame.
    std::promise<void> locked;
    std::promise<void> release;
    // The lock is held for the whole frame, and the icon then reads "?". The frame finishes while
    // the lock is still held, which the test's return before the release shows.
    std::thread holder([&] {
        auto held = BAND_DETECTION_MODEL_LOAD_STATE().lock();
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    bar.driver.frame(bar.draw);
    release.set_value();
    holder.join();
    EXPECT_EQ(bar.driver.items().front().label, "?");
}

}  // namespace
}  // namespace kst::widgets
