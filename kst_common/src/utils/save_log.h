#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/io_error.h"
#include "platform/shared_folder_file.h"

namespace kst::experiment_saver {

// What the save task writes into the log about its saves. Every failed save
// is logged at error with the file and the reason, but a run of identical
// failures only once (a full disk fails every save until space is freed);
// the first save that works after failures says so. A save that had to
// write the file in place, because its folder refuses new files, is logged
// as a warning once for each run of such saves.
class SaveLog {
public:
    void failed(const std::optional<std::filesystem::path>& file, const IoError& error);
    void saved(const std::filesystem::path& file, WriteMethod method);

private:
    std::optional<std::string> failure_;  // the failure logged last, until a save works
    std::size_t failures_ = 0;            // failed saves since the last one that worked
    bool in_place_ = false;               // the last save was written in place
};

}  // namespace kst::experiment_saver
