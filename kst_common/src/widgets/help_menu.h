#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "models/log_file_info.h"
#include "platform/gui/context.h"

namespace kst::widgets {

// Where the Help menu's entries lead. Kept in this one place.
struct HelpAddresses {
    std::string documentation;
    std::string community_forum;
    std::string feedback;
};

// The addresses of this installation: the README beside the program for the
// documentation and the community page, and a message in the user's mail
// program for feedback; all of them work without a network.
HelpAddresses help_addresses();

// The log files of the About window: the full paths of the entries of `dir`
// whose names begin with `name`, in listing order. Logs every readable
// entry, and an unreadable folder (then no files).
std::vector<std::string> log_files(const std::filesystem::path& dir, std::string_view name);

// The last menu of the menu bar: the documentation, community and feedback
// addresses in the browser, and the About window (product, version, the
// store's folder and the log files).
struct HelpMenu {
    const LogFileInfo* log_file_info;

    void ui(gui::Context& ctx);
};

}  // namespace kst::widgets
