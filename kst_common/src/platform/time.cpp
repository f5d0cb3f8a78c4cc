/*
 * Reads wall-clock time through an atomic clock pointer that ScopedClock swaps, using the system
 * clock while the pointer is null, and formats times as a UTC year or local text.
 */
#include "platform/time.h"

#include <ctime>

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

std::string local_time_text(UtcTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm local{};
    // localtime_r returns null when the C library cannot convert the time, and the text is then
    // N/A.
    if (localtime_r(&seconds, &local) == nullptr) return "N/A";
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

// exchange returns the clock it displaced, so nested scopes restore their clocks in reverse order.
ScopedClock::ScopedClock(const Clock& clock) : previous_(installed_clock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { installed_clock.store(previous_); }

}  // namespace kst::time
