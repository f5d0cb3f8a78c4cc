#include "platform/time.h"

namespace kst::time {
namespace {

// The clock tests installed; none means the system clock.
constinit std::atomic<const Clock*> installed_clock{nullptr};

}  // namespace

UtcTime now_utc() {
    const Clock* clock = installed_clock.load();
    return clock != nullptr ? clock->now() : std::chrono::system_clock::now();
}

int utc_year(UtcTime time) {
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(time)};
    return static_cast<int>(date.year());
}

ScopedClock::ScopedClock(const Clock& clock) : previous_(installed_clock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { installed_clock.store(previous_); }

}  // namespace kst::time
