#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "platform/io_error.h"

namespace kst {

// A regular file opened for reading; the descriptor closes with the object.
//
// Files that the user (or anyone who can write to a shared folder) names are
// opened through here, so that a FIFO cannot block the program in the open
// and a device such as /dev/zero cannot be read without end: the open does
// not block, and anything but a regular file is refused before a byte is read.
class RegularFile {
public:
    // Opens `path` (following links) for reading. A folder fails with the
    // system's EISDIR; a FIFO, device or socket with invalid input, "not a
    // regular file".
    static std::expected<RegularFile, IoError> open(const std::filesystem::path& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    [[nodiscard]] int fd() const { return fd_; }
    // The size when the file was opened.
    [[nodiscard]] std::uint64_t size() const { return size_; }
    // Hands the descriptor over to a library that closes it itself.
    [[nodiscard]] int release();

    // Reads from the current position to the end, but at most `max_bytes`:
    // a longer file fails with invalid data, naming the limit.
    std::expected<std::string, IoError> read_all(std::size_t max_bytes);

private:
    RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace kst
