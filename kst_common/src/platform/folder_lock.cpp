#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <mutex>

namespace kst {
namespace {

// The locks this process holds: one descriptor per folder and the number of
// FolderLock values that share it. flock locks belong to an open
// descriptor, so a second descriptor of the same folder would be refused by
// the first; sharing the held one lets every copy and every later opening
// in this process through. Counted under one mutex so that the last copy's
// close and a new opening of the same folder never cross.
struct Held {
    int fd = -1;
    std::size_t users = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, Held> held;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

int flock_without_waiting(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

std::expected<FolderLock, FolderLock::Refusal> FolderLock::acquire(const std::filesystem::path& folder) {
    // O_DIRECTORY: anything else (a FIFO among them) fails at once.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::unexpected(Refusal{false, IoError::from_errno(errno)});
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return std::unexpected(Refusal{false, IoError::from_errno(code)});
    }
    const Key key{st.st_dev, st.st_ino};

    Registry& reg = registry();
    const std::lock_guard guard(reg.mutex);
    if (auto found = reg.held.find(key); found != reg.held.end()) {
        ::close(fd);
        ++found->second.users;
        return FolderLock(key);
    }
    if (flock_without_waiting(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return std::unexpected(Refusal{code == EWOULDBLOCK, IoError::from_errno(code)});
    }
    reg.held.emplace(key, Held{fd, 1});
    return FolderLock(key);
}

FolderLock::FolderLock(const FolderLock& other) : key_(other.key_) {
    if (!key_) return;
    Registry& reg = registry();
    const std::lock_guard guard(reg.mutex);
    ++reg.held.at(*key_).users;
}

FolderLock& FolderLock::operator=(const FolderLock& other) {
    if (this != &other) {
        FolderLock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        key_ = std::exchange(other.key_, std::nullopt);
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
    if (!key_) return;
    Registry& reg = registry();
    const std::lock_guard guard(reg.mutex);
    const auto found = reg.held.find(*key_);
    key_.reset();
    if (found == reg.held.end() || --found->second.users > 0) return;
    ::close(found->second.fd);  // closing the only descriptor releases the lock
    reg.held.erase(found);
}

}  // namespace kst
