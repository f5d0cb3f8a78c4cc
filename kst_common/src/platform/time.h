#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// UTC wall-clock time, read through a replaceable clock so that tests can
// set the date and move time forward.
namespace kst::time {

using UtcTime = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual UtcTime now() const = 0;
};

// The current UTC time from the installed clock (the system clock unless a
// ScopedClock is alive).
UtcTime now_utc();

// The UTC calendar year of a time.
int utc_year(UtcTime time);

// The time in the local time zone as "2024-03-05 07:08:09" (seconds
// truncated).
std::string local_time_text(UtcTime time);

// A clock that stands still until it is set or advanced; safe to read from
// any thread.
class ManualClock : public Clock {
public:
    explicit ManualClock(UtcTime start) : ticks_(start.time_since_epoch().count()) {}
    [[nodiscard]] UtcTime now() const override { return UtcTime(UtcTime::duration(ticks_.load())); }
    void set(UtcTime time) { ticks_.store(time.time_since_epoch().count()); }
    void advance(UtcTime::duration by) { ticks_.fetch_add(by.count()); }

private:
    std::atomic<UtcTime::rep> ticks_;
};

// Installs a clock for its lifetime; the previous clock returns afterwards.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

}  // namespace kst::time
