/*
 * Formats LogFileInfo for the log with both fields quoted, and picks the folder for temporary
 * files from the environment.
 */
#include "models/log_file_info.h"

#include <cstdlib>

#include <fmt/format.h>

#include "platform/text_escape.h"

namespace kst {

std::string debug_text(const LogFileInfo& info) {
    return fmt::format("LogFileInfo {{ dir: {}, name: {} }}", debug_quoted(info.dir.string()), debug_quoted(info.name));
}

std::filesystem::path temporary_folder() {
    // An empty TMPDIR counts as unset and falls back to /tmp.
    if (const char* dir = std::getenv("TMPDIR"); dir != nullptr && *dir != '\0') return dir;
    return "/tmp";
}

}  // namespace kst
