#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

#include "platform/state/notification_records.h"

namespace kst::gui {

// Short confirmations stacked in the bottom-right corner of the window they
// are drawn in (the page draws them in its central panel), over
// everything else, each until its duration has run out.
struct ToastList {
    const char* id = "toasts";
    // The most toasts kept; older ones are dropped first.
    std::size_t max_toasts = 3;

    // Drops the expired toasts, then the oldest while more than max_toasts
    // remain, and draws the rest, the newest at the bottom.
    void show(std::deque<state::Toast>& toasts,
              std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const;
};

// The first step of ToastList::show on its own.
void drop_old_toasts(std::deque<state::Toast>& toasts, std::size_t max_toasts, std::chrono::steady_clock::time_point now);

}  // namespace kst::gui
