/*
 * Turns the persisted widget-memory records into one object-notation map keyed by type and hex id,
 * and reads such a map back. read_records walks the map with the notation reader, splits each key
 * back into type and id, takes its string value, and stops at the first malformed key or value.
 * restore_widget_memory then installs either all the records or, on any failure, none.
 */
#include "platform/gui/widget_memory_text.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/log/log.h"
#include "platform/notation/reader.h"
#include "platform/notation/writer.h"

namespace kst::gui {
namespace {

// The id is written as eight lowercase hex digits: type "split" with id 255 gives
// "split_000000ff".
std::string entry_key(const StoredRecord& record) { return fmt::format("{}_{:08x}", record.type, record.id); }

// Splits "<type>_<hex id>" at its last underscore.
notation::Result<std::pair<std::string, ImGuiID>> split_key(const notation::Reader& reader, std::string_view key) {
    // Splitting at the last underscore lets type names contain underscores: "a_b_0000002a" gives
    // type "a_b" and id 42.
    const std::size_t split = key.rfind('_');
    ImGuiID id = 0;
    // split > 0 rejects an empty type, and the whole hex tail must parse, so "t_", "t_12zz" or a
    // tail too large for the id are errors.
    if (split != std::string_view::npos && split > 0) {
        const std::string_view hex = key.substr(split + 1);
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), id, 16);
        if (error == std::errc() && end == hex.data() + hex.size() && !hex.empty()) {
            return std::pair(std::string(key.substr(0, split)), id);
        }
    }
    return std::unexpected(reader.error("widget memory key `" + std::string(key) + "` is not <type>_<id>"));
}

notation::Result<std::vector<StoredRecord>> read_records(std::string_view text) {
    notation::Reader reader(text);
    std::vector<StoredRecord> records;
    if (auto begun = reader.begin_map(); !begun) return std::unexpected(begun.error());
    for (;;) {
        const auto key = reader.next_key();
        if (!key) return std::unexpected(key.error());
        // No further key means the map has ended.
        if (!*key) break;
        auto split = split_key(reader, **key);
        if (!split) return std::unexpected(split.error());
        auto record_text = reader.string();
        if (!record_text) return std::unexpected(record_text.error());
        records.push_back({split->second, std::move(split->first), std::move(*record_text)});
    }
    if (auto ended = reader.end_map(); !ended) return std::unexpected(ended.error());
    if (auto finished = reader.finish(); !finished) return std::unexpected(finished.error());
    return records;
}

}  // namespace

std::string widget_memory_text(const WidgetMemory& memory) {
    notation::Writer writer;
    writer.begin_map();
    // stored_records comes ordered by id and type, so the same memory always gives the same text.
    for (const StoredRecord& record : memory.stored_records()) writer.field(entry_key(record)).string(record.text);
    writer.end_map();
    return writer.take_output();
}

void restore_widget_memory(WidgetMemory& memory, const std::optional<std::string>& text) {
    if (!text) return;
    auto records = read_records(*text);
    if (!records) {
        log::warn("kst_common::platform::gui", "Failed to read the widget memory: {}", records.error().located_text());
        // A failed read still clears the persisted records, so none from before it remain.
        memory.restore({});
        return;
    }
    memory.restore(std::move(*records));
}

}  // namespace kst::gui
