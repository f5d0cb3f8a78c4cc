#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/io_error.h"

namespace kst {

// What a write does when a symbolic link stands at the path it is given.
enum class LinkAtPath {
    // The link itself is replaced by the new file; its target is not
    // touched. For files inside folders that others may write to (the
    // experiment file in a shared workspace), so that a planted link cannot
    // make a save overwrite a file elsewhere.
    Replace,
    // The file the link names is replaced and the link stays: for a path the
    // user chose in a file dialog.
    Follow,
};

// Replaces the file at `path` with `text` so that a crash, a power loss or a
// full disk leaves either the old or the new content, never a truncated
// file: the text goes to a hidden temporary file in the same folder (named
// ".<file name>.<8 hexadecimal digits>.tmp"), is flushed to the disk, and is
// renamed over the file. On any failure the temporary file is removed and
// the old file is untouched. After a successful write, the temporary files
// of earlier writes of the same file that were interrupted (the process
// killed) are removed; one that a running write still holds is left.
// A new file gets the usual permissions (0666 less the umask), an existing
// regular file keeps its own.
std::expected<void, IoError> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                                   LinkAtPath at_link = LinkAtPath::Replace);

}  // namespace kst
