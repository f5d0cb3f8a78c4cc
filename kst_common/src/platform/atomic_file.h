#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/io_error.h"

namespace kst {

// Replaces the file at `path` with `text` so that a crash, a power loss or a
// full disk leaves either the old or the new content, never a truncated
// file: the text goes to a hidden temporary file in the same folder (named
// ".<file name>.<random>.tmp"), is flushed to the disk, and is renamed over
// the file. On any failure the temporary file is removed and the old file is
// untouched. A symbolic link at `path` stays a link; its target is replaced.
// A new file gets the usual permissions (0666 less the umask), an existing
// file keeps its own.
std::expected<void, IoError> write_file_atomically(const std::filesystem::path& path, std::string_view text);

}  // namespace kst
