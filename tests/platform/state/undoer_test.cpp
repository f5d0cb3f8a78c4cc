/*
 * Tests the undo history over an optional application state. A fed state becomes an undo point
 * once it stays unchanged for the stable time, or once change has gone on for the auto-save
 * interval. The oldest points are dropped past max_undos. Undo and redo walk through the points,
 * and undoing from a state in flux keeps that state as a redo point. Changing the state after an
 * undo clears the redo points. The availability of undo and redo is checked case by case against
 * the current state.
 */
#include "platform/state/undoer.h"

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kst::state {
namespace {

// The application keeps an optional state (no experiment open is a state too).
using State = std::optional<int>;
using History = Undoer<State>;

// Feeds `state` at `time` and once more a stable time later, so that it
// becomes an undo point.
void settle(History& history, double& time, State state) {
    // In an empty history the first feed becomes a point at once. A second feed one second later
    // reaches the default stable time, as the timing test below shows, and records a changed
    // state.
    history.feed_state(time, state);
    time += 1.0;
    history.feed_state(time, state);
    time += 1.0;
}

// Histories the availability table starts from.
void one_point(History& h) { h.feed_state(0, 1); }
void two_points(History& h) {
    // Ends with undo points 1 and 2 and the time at 4.
    double t = 0;
    settle(h, t, 1);
    settle(h, t, 2);
}
// Points 1 and a redo point 2, after undoing from 2.
void one_point_after_undo(History& h) {
    two_points(h);
    // Undo is asked from 2, equal to the newest point, so it returns to 1 and keeps 2 as a redo
    // point.
    ASSERT_NE(h.undo(2), nullptr);
}
// Points 1 to 3 and a redo point 4, after undoing from 4.
void three_points_after_undo(History& h) {
    double t = 0;
    for (int v = 1; v <= 4; ++v) settle(h, t, v);
    // Undoing from 4 returns 3 and leaves points 1 to 3, with 4 as the redo point.
    ASSERT_EQ(*h.undo(4), 3);
}

TEST(Undoer, AvailabilityFollowsTheUndoAndRedoPoints) {
    struct Case {
        std::string name;
        std::function<void(History&)> setup;
        State current;
        bool undo;
        bool redo;
    };
    // Undo is available when the current state differs from the newest point or an older point
    // exists. Redo is available only when the current state equals the newest point and redo
    // points exist.
    const Case cases[] = {
        {"empty history", [](History&) {}, 1, false, false},
        {"one point equal to the current state", one_point, 1, false, false},
        {"one point, current state differs", one_point, 2, true, false},
        {"one point, no experiment now", one_point, std::nullopt, true, false},
        {"one point equal, with a redo point", one_point_after_undo, 1, false, true},
        {"one point differing, with a redo point", one_point_after_undo, 3, true, false},
        {"two points, current equals the newest", two_points, 2, true, false},
        {"two points, current differs", two_points, 5, true, false},
        {"three points after an undo, current equals the newest", three_points_after_undo, 3, true, true},
        {"three points after an undo, current differs", three_points_after_undo, 7, true, false},
    };
    for (const Case& c : cases) {
        History history;
        c.setup(history);
        EXPECT_EQ(history.has_undo(c.current), c.undo) << c.name;
        EXPECT_EQ(history.has_redo(c.current), c.redo) << c.name;
    }
}

TEST(Undoer, ChangeBecomesAnUndoPointAfterStayingUnchangedForTheStableTime) {
    History history;
    history.feed_state(0.0, 1);
    // The change at 10.0 starts the stable time. It becomes a point only with a feed a full second
    // later, so 10.999 is not enough but 11.0 is.
    history.feed_state(10.0, 2);
    EXPECT_TRUE(history.is_in_flux());
    history.feed_state(10.5, 2);
    history.feed_state(10.999, 2);
    EXPECT_EQ(history.undo_count(), 1u);
    history.feed_state(11.0, 2);
    EXPECT_EQ(history.undo_count(), 2u);
    EXPECT_FALSE(history.is_in_flux());
}

TEST(Undoer, EveryChangeRestartsTheStableTime) {
    History history;
    history.feed_state(0.0, 1);
    history.feed_state(1.0, 2);
    // The change to 3 at 2.0 restarts the stable time, so 2 never becomes a point and undo from 3
    // goes straight back to 1.
    history.feed_state(2.0, 3);
    history.feed_state(2.5, 3);
    EXPECT_EQ(history.undo_count(), 1u);
    history.feed_state(3.0, 3);
    EXPECT_EQ(history.undo_count(), 2u);
    EXPECT_EQ(*history.undo(3), 1);
}

TEST(Undoer, ContinuousChangeIsSavedAfterTheAutoSaveInterval) {
    History history;
    history.feed_state(0.0, 0);
    int value = 0;
    double time = 5.0;
    // The value changes every 0.5 s from 5.0, so the flux began at 5.0. The last feed in the loop
    // is at 34.5, only 29.5 s in and short of the 30 s interval.
    for (; time < 35.0; time += 0.5) history.feed_state(time, ++value);
    EXPECT_EQ(history.undo_count(), 1u) << "29.5 s of change is still in flux";
    // At 35.0 the flux has lasted 30 s, so the state fed now is saved as a point.
    history.feed_state(35.0, ++value);
    EXPECT_EQ(history.undo_count(), 2u);
    EXPECT_EQ(*history.undo(value + 1), value);
}

TEST(Undoer, ReturningToTheNewestPointEndsTheFlux) {
    History history;
    history.feed_state(0.0, 1);
    history.feed_state(1.0, 2);
    // Returning to 1, the newest point, cancels the change pending since 1.0.
    history.feed_state(1.5, 1);
    EXPECT_FALSE(history.is_in_flux());
    history.feed_state(2.0, 2);
    history.feed_state(2.9, 2);
    // Only 0.9 s has passed since the change at 2.0, less than the stable time.
    EXPECT_EQ(history.undo_count(), 1u) << "the stable time counts from the new change at 2.0";
}

TEST(Undoer, KeepsAtMostMaxUndosDroppingTheOldest) {
    // With max_undos at 3, settling five states must drop points 1 and 2.
    History history(UndoSettings{.max_undos = 3, .stable_time = 1.0F, .auto_save_interval = 30.0F});
    double t = 0;
    for (int v = 1; v <= 5; ++v) settle(history, t, v);
    EXPECT_EQ(history.undo_count(), 3u);
    EXPECT_EQ(*history.undo(5), 4);
    EXPECT_EQ(*history.undo(4), 3);
    EXPECT_EQ(history.undo(3), nullptr) << "points 1 and 2 were dropped";
}

TEST(Undoer, UndoAndRedoWalkThroughTheHistory) {
    History history;
    double t = 0;
    settle(history, t, 1);
    settle(history, t, 2);
    settle(history, t, 3);
    EXPECT_EQ(*history.undo(3), 2);
    EXPECT_EQ(*history.undo(2), 1);
    // From the oldest point undo gives null, and redo then walks forward until it gives null past
    // the newest point.
    EXPECT_EQ(history.undo(1), nullptr);
    EXPECT_EQ(*history.redo(1), 2);
    EXPECT_EQ(*history.redo(2), 3);
    EXPECT_EQ(history.redo(3), nullptr);
}

TEST(Undoer, UndoFromAStateInFluxKeepsItAsRedoPoint) {
    History history;
    two_points(history);
    // State 9 is fed but is not yet stable; undo keeps it as the redo point and returns to 2.
    history.feed_state(10.0, 9);
    EXPECT_EQ(*history.undo(9), 2);
    EXPECT_FALSE(history.is_in_flux());
    EXPECT_EQ(*history.redo(2), 9);
}

TEST(Undoer, AChangeAfterUndoDropsTheRedoPoints) {
    struct Case {
        std::string name;
        std::function<void(History&, double)> change;
    };
    const Case cases[] = {
        {"fed a changed state", [](History& h, double t) { h.feed_state(t, 7); }},
        {"redo asked from a changed state", [](History& h, double) { EXPECT_EQ(h.redo(7), nullptr); }},
    };
    for (const Case& c : cases) {
        History history;
        one_point_after_undo(history);
        c.change(history, 10.0);
        EXPECT_EQ(history.redo_count(), 0u) << c.name;
        EXPECT_EQ(history.redo(1), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace kst::state
