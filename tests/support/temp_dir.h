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

// The names of the entries directly in a folder, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace kst::test
