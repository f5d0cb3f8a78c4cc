#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/io_error.h"

namespace kst {

// An exclusive advisory lock (flock) on a folder, which keeps a second
// program from working in the same folder. It is taken on a read-only
// descriptor of the folder itself, so nothing is written into the folder,
// and it goes with the process when the process ends.
//
// Values are copied freely: every copy in this process shares the one lock,
// and the lock is released when the last copy goes. Taking the lock of a
// folder that this process already holds shares the held lock, so a process
// never locks itself out. Two values compare equal whatever they hold: the
// lock is not part of the content of a record that carries one.
class FolderLock {
public:
    // Why the lock was not taken.
    struct Refusal {
        bool held_elsewhere = false;  // another process holds it
        IoError error;                // what the system said
    };

    // Takes the lock on `folder` without waiting. Fails with held_elsewhere
    // when another process holds it, and otherwise with the system's error
    // (a file system without locks, a path that is no folder).
    static std::expected<FolderLock, Refusal> acquire(const std::filesystem::path& folder);

    FolderLock() = default;  // holds nothing
    FolderLock(const FolderLock& other);
    FolderLock& operator=(const FolderLock& other);
    FolderLock(FolderLock&& other) noexcept : key_(std::exchange(other.key_, std::nullopt)) {}
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();

    [[nodiscard]] bool held() const { return key_.has_value(); }

    friend bool operator==(const FolderLock&, const FolderLock&) { return true; }

private:
    // The folder's device and inode: the same folder under every path.
    using Key = std::pair<dev_t, ino_t>;
    explicit FolderLock(Key key) : key_(key) {}
    void release();

    std::optional<Key> key_;
};

}  // namespace kst
