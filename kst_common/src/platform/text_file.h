#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "platform/io_error.h"

namespace kst {

// The whole content of a regular file as UTF-8 text, at most `max_bytes`.
// Fails with the OS error when the file cannot be opened or read (a missing
// file, a folder), with invalid input "not a regular file" for a FIFO, a
// device or a socket (none of which is read, and the open never blocks),
// with invalid data when the file is longer than `max_bytes`, and with
// invalid data "stream did not contain valid UTF-8" when the bytes are not
// UTF-8.
std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace kst
