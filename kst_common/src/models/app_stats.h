#pragma once

#include <cstdint>
#include <vector>

#include "platform/notation/reader.h"
#include "platform/notation/writer.h"
#include "platform/time.h"

namespace kst {

// Usage statistics of the current UTC calendar year, kept across runs, and
// the clock of the running session.
struct AppStats {
    // Stored, in the order of the stored form.
    std::int32_t last_start_year;
    double runtime_hrs = 0.0;  // hours of use this year; written as runtime_at_load + session
    std::uint64_t new_experiment_count = 0;
    std::uint64_t new_image_count = 0;
    std::uint64_t opened_experiment_count = 0;
    std::uint64_t opened_image_count = 0;

    // Run time only.
    std::vector<double> frame_times;  // the last frame durations in ms, oldest first, at most 10
    double runtime_at_load = 0.0;     // hours of use this year before this run
    time::UtcTime session_start;      // when the record was made

    static constexpr std::size_t kFrameTimeWindow = 10;

    // The current UTC year, zero hours and counters, the session starting now.
    AppStats();

    // Starts the statistics of a run: the frame window empties; in a new UTC
    // year the hours and counters restart at 0; the stored hours become the
    // run time at load. A stored year later than now keeps everything.
    void on_load();

    // Hours since session_start: whole seconds, truncated toward zero, / 3600.
    [[nodiscard]] double session_runtime() const;

    // The six stored fields; runtime_hrs is runtime_at_load plus the session
    // so far, read from the clock now.
    [[nodiscard]] notation::Status serialize(notation::Writer& writer) const;
    // Fields left out, and every run-time field, take the defaults, so the
    // session clock of a read record starts at the read.
    static notation::Result<AppStats> deserialize(notation::Reader& reader);

    friend bool operator==(const AppStats&, const AppStats&) = default;
};

// Adds to a counter, stopping at the largest value instead of wrapping.
inline void add_saturating(std::uint64_t& counter, std::uint64_t amount) {
    counter = counter > UINT64_MAX - amount ? UINT64_MAX : counter + amount;
}

}  // namespace kst
