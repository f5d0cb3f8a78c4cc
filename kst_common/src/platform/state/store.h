#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/notation/reader.h"
#include "platform/notation/writer.h"

namespace kst::state {

// The persistent key-value store of the window shell: one text per key, kept
// in one file. Keys are identifiers (letters, digits, underscores). The file
// is written only at flush, atomically, so a crash leaves the previous file.
class Store {
public:
    using Entries = std::map<std::string, std::string, std::less<>>;

    // An empty store that flush writes to `file`.
    explicit Store(std::filesystem::path file) : file_(std::move(file)) {}

    // The store kept in `file`. A missing file gives an empty store; an
    // unreadable one too, after a warning in the log.
    static Store open(std::filesystem::path file);
    // The store of `file` holding the entries of a store text, as `open`
    // reads it, or the reader's error.
    static notation::Result<Store> from_text(std::filesystem::path file, std::string_view text);
    // The text `flush` writes, or the writer's error (a text that is not
    // UTF-8).
    [[nodiscard]] notation::Result<std::string> to_text() const;

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    [[nodiscard]] const Entries& entries() const { return entries_; }
    [[nodiscard]] std::optional<std::string> get_string(std::string_view key) const;
    void set_string(std::string_view key, std::string value);

    // Writes `record` in its object-notation text (its serialize) under
    // `key`. A failed write is logged and leaves the key's previous text.
    template <typename Record>
    void set(std::string_view key, const Record& record) {
        notation::Writer writer;
        if (const notation::Status written = record.serialize(writer); !written) {
            report_failed_write(key, written.error());
            return;
        }
        set_string(key, writer.take_output());
    }

    // The record read from the text under `key` (its static deserialize).
    // Nothing when the key is missing, when the text cannot be read, or when
    // anything but whitespace follows the record.
    template <typename Record>
    [[nodiscard]] std::optional<Record> get(std::string_view key) const {
        const auto found = entries_.find(key);
        if (found == entries_.end()) return std::nullopt;
        notation::Reader reader(found->second);
        auto record = Record::deserialize(reader);
        if (!record) {
            report_failed_read(key, record.error());
            return std::nullopt;
        }
        if (const notation::Status finished = reader.finish(); !finished) {
            report_failed_read(key, finished.error());
            return std::nullopt;
        }
        return std::optional<Record>(std::move(*record));
    }

    // Writes every entry to the file, making its folder when missing.
    std::expected<void, IoError> flush() const;

private:
    static void report_failed_write(std::string_view key, const notation::Error& error);
    static void report_failed_read(std::string_view key, const notation::Error& error);

    std::filesystem::path file_;
    Entries entries_;
};

// The folder in which the shell keeps the store of `app_name`:
// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>, with the name in lower
// case without spaces; nothing when neither variable is set.
std::optional<std::filesystem::path> storage_dir(std::string_view app_name);

// The store file of `app_name` in its storage folder, named after what it
// holds: <name>-state.txt ("kestrane-state.txt"); nothing without a folder.
std::optional<std::filesystem::path> store_file(std::string_view app_name);

}  // namespace kst::state
