#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace kst::state {

// The persistent key-value store of the window shell: one text per key, kept
// in one file. Keys are identifiers (letters, digits, underscores). The file
// is written only at flush, atomically, so a crash leaves the previous file.
class Store {
public:
    // An empty store that flush writes to `file`.
    explicit Store(std::filesystem::path file) : file_(std::move(file)) {}

    // The store kept in `file`. A missing file gives an empty store; an
    // unreadable one too, after a warning in the log.
    static Store open(std::filesystem::path file);

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] std::optional<std::string> get_string(std::string_view key) const;
    void set_string(std::string_view key, std::string value);

    // Writes every entry to the file, making its folder when missing.
    std::expected<void, IoError> flush() const;

private:
    std::filesystem::path file_;
    std::map<std::string, std::string, std::less<>> entries_;
};

// The folder in which the shell keeps the store of `app_name`:
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>, with the name in lower
// case without spaces; nothing when neither variable is set.
std::optional<std::filesystem::path> storage_dir(std::string_view app_name);

// The store file of `app_name` in its storage folder, named after what it
// holds: <name>-state.txt ("kestrane-state.txt"); nothing without a folder.
std::optional<std::filesystem::path> store_file(std::string_view app_name);

}  // namespace kst::state
