/*
 * Keeps usage counters and hours of use for the current UTC year across runs, and times the
 * running session from the clock. on_load restarts everything in a later year and turns the read
 * runtime_hrs into runtime_at_load. serialize writes runtime_at_load plus the session so far, so
 * the stored hours grow without runtime_hrs being updated during the run.
 */
#include "models/app_stats.h"

#include <chrono>

namespace kst {

// The clock is read once for the year and once for the session start.
AppStats::AppStats() : last_start_year(time::utc_year(time::now_utc())), session_start(time::now_utc()) {
    frame_times.reserve(kFrameTimeWindow);
}

void AppStats::on_load() {
    // A fresh vector replaces the old one, and the reserve keeps the 10-entry window from
    // reallocating.
    frame_times = std::vector<double>();
    frame_times.reserve(kFrameTimeWindow);
    double base = runtime_hrs;
    // The reset applies only when the stored year is earlier than now: a year stored as one less
    // than the current one zeroes the hours and all four counters, so base becomes 0.
    if (last_start_year < time::utc_year(time::now_utc())) {
        runtime_hrs = 0.0;
        new_experiment_count = 0;
        new_image_count = 0;
        opened_experiment_count = 0;
        opened_image_count = 0;
        base = 0.0;
    }
    last_start_year = time::utc_year(time::now_utc());
    runtime_at_load = base;
}

double AppStats::session_runtime() const {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time::now_utc() - session_start);
    // Whole seconds only: 5400 s gives 1.5 h, and 5399.9 s counts as 5399.
    return static_cast<double>(seconds.count()) / 3600.0;
}

notation::Status AppStats::serialize(notation::Writer& writer) const {
    writer.begin_record();
    writer.field("last_start_year").integer(last_start_year);
    // With 2.0 h at load and a 1.5 h session, 3.5 is written.
    writer.field("runtime_hrs").real(runtime_at_load + session_runtime());
    writer.field("new_experiment_count").integer(new_experiment_count);
    writer.field("new_image_count").integer(new_image_count);
    writer.field("opened_experiment_count").integer(opened_experiment_count);
    writer.field("opened_image_count").integer(opened_image_count);
    writer.end_record();
    return writer.status();
}

notation::Result<AppStats> AppStats::deserialize(notation::Reader& reader) {
    AppStats stats;
    const notation::Status read = reader.read_record("AppStats", [&](std::string_view field) -> notation::Result<bool> {
        if (field == "last_start_year") return reader.read_into(stats.last_start_year);
        if (field == "runtime_hrs") return reader.read_into(stats.runtime_hrs);
        if (field == "new_experiment_count") return reader.read_into(stats.new_experiment_count);
        if (field == "new_image_count") return reader.read_into(stats.new_image_count);
        if (field == "opened_experiment_count") return reader.read_into(stats.opened_experiment_count);
        if (field == "opened_image_count") return reader.read_into(stats.opened_image_count);
        // false tells read_record that this field was not taken here.
        return false;
    });
    if (!read) return std::unexpected(read.error());
    return stats;
}

}  // namespace kst
