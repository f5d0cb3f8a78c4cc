#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace kst::state {

// When the undo history takes a new undo point.
struct UndoSettings {
    // The most undo points kept; the oldest is dropped beyond it.
    std::size_t max_undos = 100;
    // A changed state becomes an undo point once it has stayed the same this
    // many seconds.
    float stable_time = 1.0F;
    // A state that keeps changing becomes an undo point this many seconds
    // after the change began.
    float auto_save_interval = 30.0F;
};

// How the history copies a state it keeps: a plain copy.
template <typename State>
struct PlainCopy {
    State operator()(const State& state) const { return state; }
};

// Undo and redo over whole copies of a state. The owner feeds the current
// state once per frame with the current time; the history takes undo points
// from it by the settings above. `State` needs equality; `KeptCopy` makes
// the copies the history keeps, so a state can leave out what it only
// caches (and what equality then must not compare).
template <typename State, typename KeptCopy = PlainCopy<State>>
class Undoer {
public:
    Undoer() = default;
    explicit Undoer(UndoSettings settings) : settings_(settings) {}

    [[nodiscard]] const UndoSettings& settings() const { return settings_; }

    // True while the state differs from the newest undo point and has not
    // yet become one.
    [[nodiscard]] bool is_in_flux() const { return flux_.has_value(); }

    [[nodiscard]] bool has_undo(const State& current) const {
        switch (undos_.size()) {
            case 0: return false;
            case 1: return !(undos_.back() == current);
            default: return true;
        }
    }

    [[nodiscard]] bool has_redo(const State& current) const {
        return !redos_.empty() && !undos_.empty() && undos_.back() == current;
    }

    // The state to go back to, or nothing when there is nothing to undo. The
    // current state moves to the redo points (taking the newest undo point
    // with it when the two are equal) and the newest remaining undo point is
    // returned; it stays in the history. The pointer lives until the next
    // change of the history.
    const State* undo(const State& current) {
        if (!has_undo(current)) return nullptr;
        flux_.reset();
        if (undos_.back() == current) {
            redos_.push_back(std::move(undos_.back()));
            undos_.pop_back();
        } else {
            redos_.push_back(KeptCopy{}(current));
        }
        return &undos_.back();
    }

    // The state to go forward to, or nothing. A state changed since the last
    // undo drops every redo point instead.
    const State* redo(const State& current) {
        if (!undos_.empty() && !(undos_.back() == current)) {
            redos_.clear();
            return nullptr;
        }
        if (redos_.empty()) return nullptr;
        undos_.push_back(std::move(redos_.back()));
        redos_.pop_back();
        return &undos_.back();
    }

    // Takes the current state as an undo point now, unless it equals the
    // newest one.
    void add_undo(const State& current) {
        if (undos_.empty() || !(undos_.back() == current)) undos_.push_back(KeptCopy{}(current));
        while (undos_.size() > settings_.max_undos) undos_.pop_front();
        flux_.reset();
    }

    // Tells the history the state at `time` (seconds on any steady clock).
    // The first state fed becomes the first undo point.
    void feed_state(double time, const State& current) {
        if (undos_.empty()) {
            add_undo(current);
            return;
        }
        if (undos_.back() == current) {
            flux_.reset();
            return;
        }
        redos_.clear();
        if (!flux_) {
            flux_.emplace(Flux{time, time, KeptCopy{}(current)});
            return;
        }
        if (flux_->latest_state == current) {
            if (static_cast<float>(time - flux_->latest_change_time) >= settings_.stable_time) add_undo(current);
        } else if (static_cast<float>(time - flux_->start_time) >= settings_.auto_save_interval) {
            add_undo(current);
        } else {
            flux_->latest_change_time = time;
            flux_->latest_state = KeptCopy{}(current);
        }
    }

    [[nodiscard]] std::size_t undo_count() const { return undos_.size(); }
    [[nodiscard]] std::size_t redo_count() const { return redos_.size(); }

private:
    // A run of changes not yet taken as an undo point.
    struct Flux {
        double start_time;
        double latest_change_time;
        State latest_state;
    };

    UndoSettings settings_;
    std::deque<State> undos_;
    std::vector<State> redos_;
    std::optional<Flux> flux_;
};

}  // namespace kst::state
