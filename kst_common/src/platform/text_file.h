#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/io_error.h"

namespace kst {

// The whole content of a file as UTF-8 text. Fails with the OS error when
// the file cannot be opened or read (a folder, a missing file), and with
// invalid data "stream did not contain valid UTF-8" when the bytes are not
// UTF-8.
std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path);

}  // namespace kst
