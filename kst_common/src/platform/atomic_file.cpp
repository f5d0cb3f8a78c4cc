#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/uuid.h"

namespace kst {
namespace {

// The file the write replaces: the target of a symbolic link, else the path.
std::filesystem::path resolve_target(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec)) return path;
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    return ec ? path : target;
}

std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap
    // (-Wrestrict) for a chain of operator+ on a temporary string.
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += std::string_view(Uuid::new_v4().to_string()).substr(0, 8);
    name += ".tmp";
    return target.parent_path() / name;
}

// Opens a new temporary file beside the target; a name already taken is
// retried with another random part.
std::expected<std::pair<int, std::filesystem::path>, IoError> create_temporary(const std::filesystem::path& target) {
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path temp = temporary_path_beside(target);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return std::pair{fd, std::move(temp)};
        if (errno != EEXIST || attempt == 8) return std::unexpected(IoError::from_errno(errno));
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

}  // namespace

std::expected<void, IoError> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    const std::filesystem::path target = resolve_target(path);
    auto created = create_temporary(target);
    if (!created) return std::unexpected(created.error());
    const auto [fd, temp] = std::move(*created);

    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        (void)::fchmod(fd, existing.st_mode & 07777);
    }

    std::optional<IoError> failure = write_all(fd, text);
    if (!failure && ::fsync(fd) != 0) failure = IoError::from_errno(errno);
    if (::close(fd) != 0 && !failure) failure = IoError::from_errno(errno);
    if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = IoError::from_errno(errno);
    if (failure) {
        ::unlink(temp.c_str());
        return std::unexpected(*failure);
    }
    sync_folder(target.parent_path());
    return {};
}

}  // namespace kst
