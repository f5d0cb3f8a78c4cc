/*
 * Tests drop_old_toasts, which removes toasts three seconds old or older and then keeps only the
 * newest up to a limit, and ToastList::show, which prunes the list before drawing and asks for a
 * repaint when the oldest remaining toast will expire.
 */
#include "platform/gui/toast_list.h"

#include <string>

#include <gtest/gtest.h>

#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

state::Toast toast_made(std::string message, Clock::time_point created) {
    return state::Toast{.message = std::move(message), .created = created};
}

std::vector<std::string> messages(const std::deque<state::Toast>& toasts) {
    std::vector<std::string> out;
    for (const state::Toast& toast : toasts) out.push_back(toast.message);
    return out;
}

TEST(ToastList, AToastIsShownForThreeSeconds) {
    const Clock::time_point now = Clock::now();
    struct Case {
        milliseconds age;
        bool kept;
    };
    // An age of exactly 3000 ms already counts as expired; 2999 ms is kept.
    const Case cases[] = {{milliseconds(0), true}, {milliseconds(2999), true}, {milliseconds(3000), false},
                          {milliseconds(60000), false}};
    for (const Case& c : cases) {
        std::deque<state::Toast> toasts = {toast_made("Experiment Loaded", now - c.age)};
        // The second argument is the limit on how many toasts are kept, not the lifetime.
        drop_old_toasts(toasts, 3, now);
        EXPECT_EQ(toasts.size(), c.kept ? 1u : 0u) << c.age.count() << " ms old";
    }
}

TEST(ToastList, KeepsTheNewestWhenMoreThanTheLimitAreQueued) {
    const Clock::time_point now = Clock::now();
    std::deque<state::Toast> toasts;
    // All are equally new, so the limit of 3 drops from the front of the deque, the oldest pushed.
    for (const char* message : {"1", "2", "3", "4", "5"}) toasts.push_back(toast_made(message, now));
    drop_old_toasts(toasts, 3, now);
    EXPECT_EQ(messages(toasts), (std::vector<std::string>{"3", "4", "5"}));
}

TEST(ToastList, ExpiredToastsGoBeforeTheLimitCounts) {
    const Clock::time_point now = Clock::now();
    // If the limit were applied first, "a" would be dropped; expiry runs first, so "old" goes and
    // the three fresh toasts fit.
    std::deque<state::Toast> toasts = {toast_made("old", now - milliseconds(3500)), toast_made("a", now),
                                toast_made("b", now), toast_made("c", now)};
    drop_old_toasts(toasts, 3, now);
    EXPECT_EQ(messages(toasts), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ToastList, ShowingDropsOldToastsAndAsksForAFrameWhenTheNextOneExpires) {
    test::FrameDriver driver;
    const Clock::time_point now = Clock::now();
    // "Undo Performed" is 1 s old, so it expires in 3 − 1 = 2 seconds, which is the repaint delay
    // checked below.
    std::deque<state::Toast> toasts = {toast_made("gone", now - milliseconds(4000)), toast_made("Undo Performed", now - milliseconds(1000)),
                                toast_made("Redo Performed", now)};
    driver.frame([&] { ToastList{"toasts_main", 3}.show(toasts, now); });
    EXPECT_EQ(messages(toasts), (std::vector<std::string>{"Undo Performed", "Redo Performed"}));
    ASSERT_TRUE(driver.ctx().repaint_delay().has_value());
    EXPECT_DOUBLE_EQ(driver.ctx().repaint_delay()->count(), 2.0);
}

}  // namespace
}  // namespace kst::gui
