/*
 * Checks that local_time_text shows a UTC time as local wall-clock text to the whole second, with
 * a POSIX TZ string set for each case.
 */
#include "platform/time.h"

#include <string>

#include <gtest/gtest.h>

#include "support/time_zone.h"

namespace kst::time {
namespace {

using namespace std::chrono;

TEST(LocalTimeText, ShowsTheLocalWallClockToTheSecond) {
    struct Case {
        const char* zone;
        UtcTime time;
        std::string text;
    };
    // The 999 ms is cut off rather than rounded up, as the expected 07:08:09 shows.
    const UtcTime winter = sys_days(2024y / March / 5) + 7h + 8min + 9s + 999ms;
    const UtcTime summer = sys_days(2024y / July / 31) + 23h + 30min;
    // The summer case crosses midnight at two hours ahead of UTC, and the EST5 case falls five
    // hours back into the previous day.
    const Case cases[] = {
        {"UTC0", winter, "2024-03-05 07:08:09"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", winter, "2024-03-05 08:08:09"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer, "2024-08-01 01:30:00"},
        {"EST5", sys_days(2024y / January / 1) + 1h, "2023-12-31 20:00:00"},
    };
    for (const Case& c : cases) {
        const test::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(local_time_text(c.time), c.text) << c.zone;
    }
}

}  // namespace
}  // namespace kst::time
