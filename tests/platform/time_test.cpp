#include "platform/time.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kst::time {
namespace {

using namespace std::chrono;

// Sets the process time zone for the test and puts the old one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

TEST(LocalTimeText, ShowsTheLocalWallClockToTheSecond) {
    struct Case {
        const char* zone;
        UtcTime time;
        std::string text;
    };
    const UtcTime winter = sys_days(2024y / March / 5) + 7h + 8min + 9s + 999ms;
    const UtcTime summer = sys_days(2024y / July / 31) + 23h + 30min;
    const Case cases[] = {
        {"UTC0", winter, "2024-03-05 07:08:09"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", winter, "2024-03-05 08:08:09"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", summer, "2024-08-01 01:30:00"},
        {"EST5", sys_days(2024y / January / 1) + 1h, "2023-12-31 20:00:00"},
    };
    for (const Case& c : cases) {
        const ScopedTimeZone zone(c.zone);
        EXPECT_EQ(local_time_text(c.time), c.text) << c.zone;
    }
}

}  // namespace
}  // namespace kst::time
