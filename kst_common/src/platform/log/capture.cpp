/*
 * Collects log records in memory through an spdlog sink that is added for a Capture's lifetime.
 * Each message becomes a Record holding its level, logger name and text, and the queries search a
 * copy of what has been collected so far.
 */
#include "platform/log/capture.h"

#include <algorithm>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

namespace kst::log {

class Capture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Takes the same mutex_ that base_sink holds around sink_it_, so the copy never races a
    // message being recorded.
    std::vector<Record> snapshot() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

protected:
    // base_sink calls this with mutex_ already held, so records_ needs no lock of its own here.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        records_.push_back(Record{from_spdlog(msg.level), std::string(msg.logger_name.begin(), msg.logger_name.end()),
                                  std::string(msg.payload.begin(), msg.payload.end())});
    }
    void flush_() override {}

private:
    // spdlog's err and critical both become error; trace, debug and any other level fold into
    // debug.
    static Level from_spdlog(spdlog::level::level_enum level) {
        switch (level) {
            case spdlog::level::err:
            case spdlog::level::critical: return Level::error;
            case spdlog::level::warn: return Level::warn;
            case spdlog::level::info: return Level::info;
            default: return Level::debug;
        }
    }

    std::vector<Record> records_;
};

Capture::Capture() : sink_(std::make_shared<Sink>()) { add_sink(sink_); }

// Hands back the same sink pointer, so the removal matches what the constructor added.
Capture::~Capture() { remove_sink(sink_); }

std::vector<Record> Capture::records() const { return sink_->snapshot(); }

// A record matches only when its level, logger name and text are all equal to the ones given.
bool Capture::contains(Level level, std::string_view target, std::string_view text) const {
    const auto all = records();
    return std::ranges::any_of(all, [&](const Record& r) {
        return r.level == level && r.target == target && r.text == text;
    });
}

// Counts records whose text matches exactly, at any level and from any logger.
std::size_t Capture::count(std::string_view text) const {
    const auto all = records();
    return static_cast<std::size_t>(std::ranges::count_if(all, [&](const Record& r) { return r.text == text; }));
}

void Capture::clear() { sink_->reset(); }

}  // namespace kst::log
