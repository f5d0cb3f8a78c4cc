#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "app.h"
#include "models/app.h"
#include "models/log_file_info.h"
#include "platform/log/log.h"
#include "platform/log/rotating_file_sink.h"
#include "platform/runtime/runtime.h"

namespace {

constexpr std::string_view kTarget = "app";

// The program on the main thread, with the runtime entered: the log file,
// the start-up lines and the window. Gives the window shell's result.
int start_up() {
    const kst::LogFileInfo log_info{.dir = kst::temporary_folder(), .name = "kestrane"};
    // Without a log file the program runs all the same.
    (void)kst::log::start_file_log({.dir = log_info.dir, .base_name = log_info.name});
    const std::optional<kst::LogFileInfo> log_file_info = log_info;

    kst::log::info(kTarget, "Starting {}", kst::kProductName);
    kst::log::info(kTarget, "Version: {}", kst::app_version());
    kst::log::info(kTarget, "Logging to file: Some({})", kst::debug_text(*log_file_info));

    const auto result = kst::gui::run_native(kst::kProductName, [&](kst::gui::CreationContext& creation) {
        return std::make_unique<kst::Kestrane>(creation, &*log_file_info);
    });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().debug().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main() {
    std::optional<kst::runtime::Runtime> runtime;
    try {
        runtime.emplace(kst::runtime::Runtime::kWorkerThreads);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", e.what());
        return 1;
    }
    const auto entered = runtime->enter();
    return start_up();
}
