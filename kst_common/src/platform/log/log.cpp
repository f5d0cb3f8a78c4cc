/*
 * Keeps one spdlog logger per target in a process-wide registry and connects every logger to one
 * shared distributing sink, so a sink added to or removed from it reaches all targets at once. The
 * program's levels are mapped onto spdlog's levels here and given printable names.
 */
#include "platform/log/log.h"

#include <map>
#include <mutex>
#include <vector>

#include <spdlog/sinks/dist_sink.h>

namespace kst::log {
namespace {

// All loggers write into one distributing sink, so a sink added later (the
// log file, a test's capture) sees the records of every target.
struct Registry {
    std::mutex mutex;
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
        case Level::error: return spdlog::level::err;
        case Level::warn: return spdlog::level::warn;
        case Level::info: return spdlog::level::info;
        case Level::debug: return spdlog::level::debug;
    }
    return spdlog::level::info;
}

}  // namespace

spdlog::logger& logger(std::string_view target) {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.loggers.find(target);
    if (it == reg.loggers.end()) {
        auto made = std::make_shared<spdlog::logger>(std::string(target), reg.sinks);
        // Debug is the lowest program level, so the logger passes every record on and each sink's
        // own level does the filtering.
        made->set_level(spdlog::level::debug);
        it = reg.loggers.emplace(std::string(target), std::move(made)).first;
    }
    return *it->second;
}

void add_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) { registry().sinks->add_sink(sink); }

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
    registry().sinks->remove_sink(sink);
}

void write(Level level, std::string_view target, std::string_view message) {
    // The message is passed as an argument to "{}", so braces inside it are printed as they are
    // rather than read as format fields.
    logger(target).log(to_spdlog(level), "{}", message);
}

std::string_view level_name(Level level) {
    switch (level) {
        case Level::error: return "ERROR";
        case Level::warn: return "WARN";
        case Level::info: return "INFO";
        case Level::debug: return "DEBUG";
    }
    return "INFO";
}

}  // namespace kst::log
