#pragma once

#include <expected>
#include <filesystem>
#include <vector>

#include "platform/io_error.h"

namespace kst {

// One entry of a folder listing: its path (the folder joined with its name),
// or the error that stopped the listing there.
using DirectoryEntry = std::expected<std::filesystem::path, IoError>;

// The entries of a folder in the order the operating system yields them,
// without "." and "..". Fails when the folder cannot be opened.
std::expected<std::vector<DirectoryEntry>, IoError> list_directory(const std::filesystem::path& folder);

}  // namespace kst
