#pragma once

#include "platform/dialogs/file_dialogs.h"

namespace kst::dialogs {

// The GTK 3 file chooser, run modally on the calling thread. GTK is set up
// at the first dialog; when it cannot be (no display), every dialog reads as
// cancelled after an error in the log.
class GtkFileDialogs final : public FileDialogs {
public:
    std::optional<std::filesystem::path> pick_folder(std::string_view title) override;
    std::optional<std::filesystem::path> save_file(std::string_view title, std::string_view default_file_name,
                                                   const std::optional<std::filesystem::path>& start_folder) override;
};

}  // namespace kst::dialogs
