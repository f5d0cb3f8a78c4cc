/*
 * Keeps a map from identifier keys to strings and reads and writes it as one text file in the
 * notation format. open() never fails: a missing file gives an empty store, an unreadable file is
 * logged, and an unparsable one is copied aside before the store starts empty. flush() serializes
 * the entries and replaces the file atomically, creating its folder first. storage_dir and
 * store_file derive the file's location from the environment and the application's name.
 */
#include "platform/state/store.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/log/log.h"
#include "platform/notation/reader.h"
#include "platform/notation/writer.h"

namespace kst::state {
namespace {

constexpr std::string_view kTarget = "kst_common::platform::state";

// The file holds one map from key to text: {app:"...",widget_memory:"..."}.
notation::Result<Store::Entries> parse_entries(std::string_view text) {
    notation::Reader reader(text);
    Store::Entries entries;
    if (auto begun = reader.begin_map(); !begun) return std::unexpected(begun.error());
    for (;;) {
        const auto key = reader.next_key();
        if (!key) return std::unexpected(key.error());
        // An empty key from next_key marks the end of the map.
        if (!*key) break;
        auto value = reader.string();
        if (!value) return std::unexpected(value.error());
        // A key that appears twice keeps its last value.
        entries.insert_or_assign(std::string(**key), std::move(*value));
    }
    if (auto ended = reader.end_map(); !ended) return std::unexpected(ended.error());
    // The text counts as read only when finish also succeeds after the map is closed.
    if (auto finished = reader.finish(); !finished) return std::unexpected(finished.error());
    return entries;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // Only bad() is checked, so a file that opens but yields no bytes gives an empty string rather
    // than nothing.
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

// The application's name in lower case without spaces.
std::string folder_name(std::string_view app_name) {
    std::string folder;
    // For example, "My App" gives "myapp".
    for (const char c : app_name) {
        if (c != ' ') folder.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return folder;
}

bool is_identifier(std::string_view key) {
    // Accepts a letter or underscore followed by letters, digits and underscores: "widget_memory"
    // passes, while "2x" and the empty key do not.
    if (key.empty() || std::isdigit(static_cast<unsigned char>(key.front())) != 0) return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

}  // namespace

Store Store::open(std::filesystem::path file) {
    Store store(std::move(file));
    std::error_code error;
    // A failed check leaves exists false, so the store treats the file as missing.
    if (!std::filesystem::exists(store.file_, error)) return store;
    const std::optional<std::string> text = read_whole_file(store.file_);
    // A file that exists but cannot be read is left untouched and is not copied aside.
    if (!text) {
        log::warn(kTarget, "Cannot read the store {}; starting empty", store.file_.string());
        return store;
    }
    auto read = from_text(store.file_, *text);
    if (!read) {
        // The next save replaces the file; keep what it held for the user.
        std::filesystem::path kept = store.file_;
        kept += ".unreadable";
        // A failed copy is ignored, and the warning still names the copy's path.
        std::filesystem::copy_file(store.file_, kept, std::filesystem::copy_options::overwrite_existing, error);
        log::warn(kTarget, "The store {} is unreadable ({}); starting empty, the file is kept as {}",
                  store.file_.string(), read.error().located_text(), kept.string());
        return store;
    }
    return std::move(*read);
}

notation::Result<Store> Store::from_text(std::filesystem::path file, std::string_view text) {
    auto entries = parse_entries(text);
    if (!entries) return std::unexpected(entries.error());
    Store store(std::move(file));
    store.entries_ = std::move(*entries);
    return store;
}

notation::Result<std::string> Store::to_text() const {
    notation::Writer writer;
    writer.begin_map();
    for (const auto& [key, value] : entries_) writer.field(key).string(value);
    writer.end_map();
    if (auto written = writer.status(); !written) return std::unexpected(written.error());
    return writer.take_output();
}

std::optional<std::string> Store::get_string(std::string_view key) const {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

void Store::set_string(std::string_view key, std::string value) {
    // Keys are held to identifiers, the form the file's keys take, as in {app:"..."}; a bad key is
    // logged and its value is dropped.
    if (!is_identifier(key)) {
        log::error(kTarget, "Store key {:?} is not an identifier; not stored", key);
        return;
    }
    entries_.insert_or_assign(std::string(key), std::move(value));
}

void Store::report_failed_write(std::string_view key, const notation::Error& error) {
    log::error(kTarget, "Cannot write the store entry {}: {}; it keeps its previous text", key, error.text());
}

void Store::report_failed_read(std::string_view key, const notation::Error& error) {
    log::warn(kTarget, "Cannot read the store entry {}: {}", key, error.located_text());
}

std::expected<void, IoError> Store::flush() const {
    const auto text = to_text();
    // A serialization failure becomes InvalidData before the disk is touched.
    if (!text) return std::unexpected(IoError{IoErrorKind::InvalidData, text.error().text()});
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    // The error code's value is passed on as the system error number, with the folder named.
    if (error) return std::unexpected(IoError::from_errno(error.value(), "create " + file_.parent_path().string()));
    return write_file_atomically(file_, *text);
}

std::optional<std::filesystem::path> storage_dir(std::string_view app_name) {
    const std::string folder = folder_name(app_name);
    // XDG_DATA_HOME is used only when set to an absolute path. Otherwise a non-empty HOME gives
    // HOME/.local/share, and with neither there is no folder.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::filesystem::path(data) / folder;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / folder;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> store_file(std::string_view app_name) {
    std::optional<std::filesystem::path> dir = storage_dir(app_name);
    if (!dir) return std::nullopt;
    // For "My App" this gives <data folder>/myapp/myapp-state.txt.
    return *dir / (folder_name(app_name) + "-state.txt");
}

}  // namespace kst::state
