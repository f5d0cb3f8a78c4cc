/*
 * Opens a path for reading only when it names a regular file, and reads it whole under a size cap.
 * The object owns the descriptor and closes it on destruction or move-assignment, unless release()
 * has handed it away. open() checks the type with fstat on the descriptor it opened, and records
 * the size seen then; read_all uses that size only to reserve memory.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fmt/format.h>

namespace kst {

std::expected<RegularFile, IoError> RegularFile::open(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer. It has no effect on reading a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may overwrite errno.
        const int code = errno;
        ::close(fd);
        return std::unexpected(IoError::from_errno(code));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return std::unexpected(IoError::from_errno(EISDIR));
        return std::unexpected(IoError{IoErrorKind::InvalidInput, "not a regular file"});
    }
    // A regular file's st_size is not negative, so the cast keeps its value.
    return RegularFile(fd, static_cast<std::uint64_t>(st.st_size));
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before the other one is taken over.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

int RegularFile::release() { return std::exchange(fd_, -1); }

std::expected<std::string, IoError> RegularFile::read_all(std::size_t max_bytes) {
    std::string bytes;
    // The size at the open is only a hint: the file may grow or shrink.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_, max_bytes)));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(IoError::from_errno(errno));
        if (got == 0) return bytes;
        // bytes.size() never exceeds max_bytes here, so the subtraction cannot wrap. With
        // max_bytes 100 and 90 bytes held, a read of 20 fails; a file of exactly 100 bytes
        // succeeds, because the next read returns 0.
        if (static_cast<std::size_t>(got) > max_bytes - bytes.size()) {
            return std::unexpected(IoError{IoErrorKind::InvalidData,
                                           fmt::format("the file is larger than the limit of {} bytes", max_bytes)});
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace kst
