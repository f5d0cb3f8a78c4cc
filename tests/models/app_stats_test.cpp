/*
 * Tests AppStats, the usage counters kept between starts. A default-built AppStats takes its year
 * and session start from the installed clock. on_load empties the frame times and resets the
 * counters only when the stored year is before the current year. serialize writes runtime_hrs plus
 * the whole seconds of the current session without changing the field. deserialize fills defaults,
 * skips unknown keys, and rejects wrong kinds, out-of-range numbers, repeated keys, unterminated
 * text and a wrong type name.
 */
#include "models/app_stats.h"

#include <chrono>

#include <gtest/gtest.h>

namespace kst {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Midnight UTC on the given date, used as the manual clock's start.
time::UtcTime utc(int y, unsigned m, unsigned d) { return sys_days{year{y} / month{m} / day{d}}; }

std::string write_stats(const AppStats& stats) {
    notation::Writer writer;
    // Writing must succeed for the returned text to mean anything.
    EXPECT_TRUE(stats.serialize(writer));
    return writer.output();
}

notation::Result<AppStats> read_stats(std::string_view text) {
    notation::Reader reader(text);
    return AppStats::deserialize(reader);
}

// Sets every counter to a nonzero value so that a reset is visible in each field.
AppStats stored(int year, double hours) {
    AppStats stats;
    stats.last_start_year = year;
    stats.runtime_hrs = hours;
    stats.new_experiment_count = 1;
    stats.new_image_count = 2;
    stats.opened_experiment_count = 3;
    stats.opened_image_count = 4;
    stats.frame_times = {16.0, 17.0};
    return stats;
}

TEST(AppStats, DefaultsToTheCurrentUtcYearAndAFreshSession) {
    // One minute before the new year in UTC, the default year is still 2025.
    time::ManualClock clock(utc(2025, 12, 31) + 23h + 59min);
    time::ScopedClock installed(clock);
    const AppStats stats;
    EXPECT_EQ(stats.last_start_year, 2025);
    EXPECT_EQ(stats.session_start, clock.now());
    EXPECT_EQ(stats.frame_times.capacity(), AppStats::kFrameTimeWindow);
    // The output holds only the stored fields, in a fixed order, without spaces or a type name.
    // frame_times and session_start are not written.
    EXPECT_EQ(write_stats(stats),
              "(last_start_year:2025,runtime_hrs:0.0,new_experiment_count:0,new_image_count:0,"
              "opened_experiment_count:0,opened_image_count:0)");
}

TEST(AppStats, OnLoadRestartsTheCountersOnlyInANewYear) {
    time::ManualClock clock(utc(2026, 1, 1));
    time::ScopedClock installed(clock);
    struct Case {
        int stored_year;
        bool reset;
    };
    // A stored year of 2025 is before the clock's 2026, so the counters reset. Years 2026 and 2027
    // keep their values, and last_start_year becomes 2026 in every case.
    for (const Case c : {Case{2025, true}, Case{2026, false}, Case{2027, false}}) {
        AppStats stats = stored(c.stored_year, 7.5);
        stats.on_load();
        EXPECT_TRUE(stats.frame_times.empty());
        EXPECT_EQ(stats.last_start_year, 2026);
        // runtime_at_load records runtime_hrs as it stands after any reset.
        EXPECT_EQ(stats.runtime_at_load, c.reset ? 0.0 : 7.5) << c.stored_year;
        EXPECT_EQ(stats.runtime_hrs, c.reset ? 0.0 : 7.5);
        EXPECT_EQ(stats.opened_image_count, c.reset ? 0u : 4u);
        EXPECT_EQ(stats.new_experiment_count, c.reset ? 0u : 1u);
    }
}

TEST(AppStats, WrittenRuntimeAddsTheWholeSecondsOfTheSession) {
    time::ManualClock clock(utc(2025, 6, 1));
    time::ScopedClock installed(clock);
    AppStats stats = stored(2025, 12.5);
    stats.new_experiment_count = stats.new_image_count = stats.opened_experiment_count = stats.opened_image_count = 0;
    stats.on_load();

    clock.advance(30min);
    // 12.5 h stored plus 30 minutes of session time is written as 13.0 h.
    EXPECT_EQ(write_stats(stats),
              "(last_start_year:2025,runtime_hrs:13.0,new_experiment_count:0,new_image_count:0,"
              "opened_experiment_count:0,opened_image_count:0)");
    EXPECT_EQ(stats.runtime_hrs, 12.5);  // writing changes nothing

    clock.set(stats.session_start + 59900ms);
    // The session runtime counts whole seconds only, so 59.9 s gives 59/3600 h.
    EXPECT_EQ(stats.session_runtime(), 59.0 / 3600.0);
    clock.set(stats.session_start - 1500ms);  // clock set back
    // If the clock goes back 1.5 s, the runtime becomes -1/3600 h; the part second is cut toward
    // zero.
    EXPECT_EQ(stats.session_runtime(), -1.0 / 3600.0);
}

TEST(AppStats, OneSecondIsWrittenWithTheShortestDigits) {
    time::ManualClock clock(utc(2025, 6, 1));
    time::ScopedClock installed(clock);
    const AppStats stats;
    clock.advance(1s);
    // 1 s is 1/3600 h. It is written with the fewest digits that read back to the same double.
    EXPECT_NE(write_stats(stats).find("runtime_hrs:0.0002777777777777778,"), std::string::npos);
}

TEST(AppStats, ReadsDefaultsAndSkipsUnknownFields) {
    time::ManualClock clock(utc(2031, 3, 3));
    time::ScopedClock installed(clock);
    const auto empty = read_stats("()");
    ASSERT_TRUE(empty);
    // Empty parentheses read back as a default AppStats under the same clock.
    EXPECT_EQ(*empty, AppStats());

    const auto read = read_stats(
        "AppStats(colour:\"red\",opened_image_count:18446744073709551615,last_start_year:-5,runtime_hrs:2)");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->last_start_year, -5);
    EXPECT_EQ(read->runtime_hrs, 2.0);
    EXPECT_EQ(read->opened_image_count, UINT64_MAX);
    // Fields that are not stored start fresh: runtime_at_load at 0 and session_start at the
    // clock's current time.
    EXPECT_EQ(read->runtime_at_load, 0.0);
    EXPECT_EQ(read->session_start, clock.now());
}

TEST(AppStats, RejectsWrongKindsRangesAndRepeats) {
    // The cases are: a string where a count belongs, a negative count, a year one above the
    // largest 32-bit int, a bool where a number belongs, a repeated key, a missing closing
    // parenthesis and a wrong type name.
    const std::string_view texts[] = {
        "(new_image_count:\"3\")",
        "(new_image_count:-1)",
        "(last_start_year:2147483648)",
        "(runtime_hrs:true)",
        "(new_image_count:1,new_image_count:1)",
        "(new_image_count:1",
        "Stats()",
    };
    for (std::string_view text : texts) EXPECT_FALSE(read_stats(text)) << text;
}

TEST(AppStats, CountersSaturate) {
    std::uint64_t counter = UINT64_MAX - 1;
    // Adding stops at UINT64_MAX instead of wrapping to 0.
    add_saturating(counter, 1);
    EXPECT_EQ(counter, UINT64_MAX);
    add_saturating(counter, 5);
    EXPECT_EQ(counter, UINT64_MAX);
}

}  // namespace
}  // namespace kst
