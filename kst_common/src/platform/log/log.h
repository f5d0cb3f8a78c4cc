#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <spdlog/logger.h>

namespace kst::log {

// The levels the program logs at.
enum class Level { error, warn, info, debug };

// The logger of one target (the module path a record names, such as
// "kst_common::models::data"). Made on first use and shared by all later
// calls; every logger writes to the sinks the program installed.
spdlog::logger& logger(std::string_view target);

// Installs a sink on every logger, present and future.
void add_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    logger(target).error(format, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    logger(target).warn(format, std::forward<Args>(args)...);
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    logger(target).info(format, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    logger(target).debug(format, std::forward<Args>(args)...);
}

// Logs a message at a level chosen at run time.
void write(Level level, std::string_view target, std::string_view message);

std::string_view level_name(Level level);

}  // namespace kst::log
