#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/directory.h"
#include "platform/uuid.h"

// Each write holds an exclusive flock on its temporary file from just after
// creating it until after the rename. A temporary file that nobody holds
// belongs to a write that was interrupted, and only such files are removed.

namespace kst {
namespace {

constexpr std::size_t kRandomDigits = 8;

// The file the write replaces: the path itself, or with `Follow` the target
// of a symbolic link standing there.
std::filesystem::path resolve_target(const std::filesystem::path& path, LinkAtPath at_link) {
    std::error_code ec;
    if (at_link == LinkAtPath::Replace || !std::filesystem::is_symlink(path, ec)) return path;
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    return ec ? path : target;
}

// Appended piece by piece: GCC 12 at -O3 reports a false overlap
// (-Wrestrict) for operator+ of a literal and a temporary string.
std::string temporary_prefix(const std::filesystem::path& target) {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += '.';
    return prefix;
}

std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
    std::string name = temporary_prefix(target);
    name += std::string_view(Uuid::new_v4().to_string()).substr(0, kRandomDigits);
    name += ".tmp";
    return target.parent_path() / name;
}

// True for ".<file name>.<8 lower-case hexadecimal digits>.tmp".
bool is_temporary_name_of(const std::string& name, const std::filesystem::path& target) {
    const std::string prefix = temporary_prefix(target);
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() != prefix.size() + kRandomDigits + kSuffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + kRandomDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Opens a new temporary file beside the target and locks it; a name already
// taken, or one removed as a leftover by another write before the lock was
// taken, is retried with another random part.
std::expected<std::pair<int, std::filesystem::path>, IoError> create_temporary(const std::filesystem::path& target) {
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path temp = temporary_path_beside(target);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST || attempt == 8) return std::unexpected(IoError::from_errno(errno));
            continue;
        }
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            return std::pair{fd, std::move(temp)};
        }
        ::close(fd);
        if (attempt == 8) return std::unexpected(IoError{IoErrorKind::Other, "cannot lock a temporary file"});
    }
}

std::optional<IoError> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return IoError::from_errno(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

// Makes the rename itself durable; file systems that cannot sync a folder
// are not an error.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Removes the temporary files of interrupted writes of `target`: regular
// files with its temporary name pattern that no running write holds.
// Nothing else is touched, and a failure only leaves a file behind.
void remove_leftovers(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    const auto entries = list_directory(folder.empty() ? "." : folder);
    if (!entries) return;
    for (const DirectoryEntry& entry : *entries) {
        if (!entry || !is_temporary_name_of(entry->filename().string(), target)) continue;
        const int fd = ::open(entry->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry->c_str());
        }
        ::close(fd);
    }
}

}  // namespace

std::expected<void, IoError> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                                   LinkAtPath at_link) {
    const std::filesystem::path target = resolve_target(path, at_link);
    auto created = create_temporary(target);
    if (!created) return std::unexpected(created.error());
    const auto [fd, temp] = std::move(*created);

    // lstat: a link at the path lends its target's permissions to nothing.
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        (void)::fchmod(fd, existing.st_mode & 07777);
    }

    // A second descriptor keeps the lock from the close of the written one
    // until the rename is done.
    const int lock = ::dup(fd);
    std::optional<IoError> failure = write_all(fd, text);
    if (!failure && ::fsync(fd) != 0) failure = IoError::from_errno(errno);
    if (::close(fd) != 0 && !failure) failure = IoError::from_errno(errno);
    if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = IoError::from_errno(errno);
    if (failure) ::unlink(temp.c_str());
    if (lock >= 0) ::close(lock);
    if (failure) return std::unexpected(*failure);
    sync_folder(target.parent_path());
    remove_leftovers(target);
    return {};
}

}  // namespace kst
