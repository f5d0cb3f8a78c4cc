#include "platform/shared_folder_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/atomic_file.h"

namespace kst {
namespace {

std::atomic<void (*)(InPlaceStep)> step_observer{nullptr};

void reached(InPlaceStep step) {
    if (auto* observer = step_observer.load()) observer(step);
}

// Why this process may not write the regular file at `path`, whose status is
// `st`; nothing when it may.
std::optional<IoError> write_refusal(const std::filesystem::path& path, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return IoError{IoErrorKind::PermissionDenied, "The file is write-protected"};
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return IoError::from_errno(errno);
    return std::nullopt;
}

// The folder refused to make the temporary file (or to rename it): the file
// itself may still be writable.
bool folder_refused(const IoError& error) { return error.os_code == EACCES || error.os_code == EPERM; }

// Closes a descriptor when it goes.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

std::optional<IoError> write_all_at_start(int fd, std::string_view text) {
    off_t offset = 0;
    while (!text.empty()) {
        const ssize_t written = ::pwrite(fd, text.data(), text.size(), offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return IoError::from_errno(errno);
        }
        if (written == 0) return IoError{IoErrorKind::WriteZero, "failed to write whole buffer"};
        text.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return std::nullopt;
}

std::expected<std::string, IoError> read_all_from_start(int fd, std::size_t size) {
    std::string content(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t read = ::pread(fd, content.data() + done, size - done, static_cast<off_t>(done));
        if (read < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        if (read == 0) break;  // the file became shorter meanwhile
        done += static_cast<std::size_t>(read);
    }
    content.resize(done);
    return content;
}

// Makes `text` the whole content of the open file, so that a kill between
// any two system calls leaves a file that reads as what it held before or
// as `text`. The file may hold more bytes than `text` (a shorter experiment,
// or an old file in another layout); cutting right after writing would
// leave the new text followed by the old one's tail until the cut. So the
// text goes in padded with spaces to the file's length, which JSON reads as
// the text alone, and only then is the padding cut.
// A kill inside the one write can still stop the kernel's copy between two
// pages of a text longer than a page, leaving the new text's first pages
// before the old content's rest; in a folder that allows no second file
// there is nowhere else to put the new text first.
std::optional<IoError> overwrite(int fd, std::string_view text) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return IoError::from_errno(errno);
    const std::size_t length = std::max(text.size(), static_cast<std::size_t>(st.st_size));
    std::string padded;
    if (length > text.size()) {
        padded.reserve(length);
        padded.append(text).append(length - text.size(), ' ');
    }
    if (auto failed = write_all_at_start(fd, padded.empty() ? text : padded)) return failed;
    reached(InPlaceStep::Written);
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return IoError::from_errno(errno);
    reached(InPlaceStep::Cut);
    if (::fsync(fd) != 0) return IoError::from_errno(errno);
    reached(InPlaceStep::Synced);
    return std::nullopt;
}

// Reserves the blocks `size` bytes need without changing the file's size, so
// that a full disk, a quota or the file size limit fails here, before the old
// content is touched.
// A file system that cannot reserve is no error: the write finds out.
std::optional<IoError> reserve(int fd, std::size_t size) {
    if (size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return std::nullopt;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return IoError::from_errno(errno);
    return std::nullopt;
}

std::expected<void, IoError> write_in_place(const std::filesystem::path& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    const Descriptor closed_at_return{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(IoError::from_errno(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(IoError{IoErrorKind::InvalidInput, "not a regular file"});
    if (auto failed = reserve(fd, text.size())) return std::unexpected(*failed);
    const auto old = read_all_from_start(fd, static_cast<std::size_t>(st.st_size));
    if (!old) return std::unexpected(old.error());
    reached(InPlaceStep::BeforeWrite);
    const std::optional<IoError> failed = overwrite(fd, text);
    if (!failed) return {};
    (void)overwrite(fd, *old);  // puts the old content back as far as the disk lets it
    return std::unexpected(*failed);
}

}  // namespace

void observe_in_place_steps(void (*observer)(InPlaceStep)) { step_observer.store(observer); }

std::expected<WriteMethod, IoError> write_file_in_shared_folder(const std::filesystem::path& path,
                                                                std::string_view text) {
    // lstat: a link at the path is replaced whatever its target allows.
    struct stat existing {};
    const bool regular = ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (regular) {
        if (auto refused = write_refusal(path, existing)) return std::unexpected(*refused);
    }
    const auto replaced = write_file_atomically(path, text, LinkAtPath::Replace);
    if (replaced) return WriteMethod::Atomic;
    if (!regular || !folder_refused(replaced.error())) return std::unexpected(replaced.error());
    if (auto written = write_in_place(path, text); !written) return std::unexpected(written.error());
    return WriteMethod::InPlace;
}

}  // namespace kst
