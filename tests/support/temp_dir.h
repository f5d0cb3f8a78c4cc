#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kst::test {

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // Writes a file (and its folders) below the folder; returns its path.
    std::filesystem::path write(const std::filesystem::path& rel, std::string_view content = "") const;

private:
    std::filesystem::path path_;
};

// Makes every write that would grow a file of this process past `bytes`
// fail (EFBIG) while it lives, as a full disk would; root included.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long previous_soft_ = 0;
    void (*previous_handler_)(int) = nullptr;
};

// While it lives, the calling thread is held to file permissions as an
// ordinary user is, also when the tests run as root: the capabilities that
// override them are dropped from the thread's effective set and given back
// at the end. Nothing changes for a user who is not root.
class PermissionsEnforced {
public:
    PermissionsEnforced();
    ~PermissionsEnforced();
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
    bool dropped_ = false;
    unsigned int saved_effective_ = 0;
};

// Gives the folder these permission bits while it lives, then gives it back
// its own, so that the folder's temporary parent can remove it.
class FolderMode {
public:
    FolderMode(std::filesystem::path folder, std::filesystem::perms mode);
    ~FolderMode();
    FolderMode(const FolderMode&) = delete;
    FolderMode& operator=(const FolderMode&) = delete;

private:
    std::filesystem::path folder_;
    std::filesystem::perms previous_;
};

// The names of the entries directly in a folder, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace kst::test
