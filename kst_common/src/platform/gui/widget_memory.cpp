/*
 * Converts the persisted records of the widget memory to and from their stored text form.
 */
#include "platform/gui/widget_memory.h"

#include "platform/log/log.h"

namespace kst::gui {

void WidgetMemory::warn_unreadable(std::string_view type, const std::string& error, const std::string& text) {
    log::warn("kst_common::platform::gui", "Failed to read {} from widget memory: {}; text: {}", type, error, text);
}

std::vector<StoredRecord> WidgetMemory::stored_records() const {
    std::vector<StoredRecord> records;
    records.reserve(persisted_.size());
    for (const auto& [key, entry] : persisted_) {
        const Live* live = std::get_if<Live>(&entry);
        // A record read or written in this run is turned into text through its stored function;
        // one not read since restore still holds its text, which is copied as is.
        records.push_back({key.first, key.second, live != nullptr ? live->to_text(live->value) : std::get<std::string>(entry)});
    }
    return records;
}

void WidgetMemory::restore(std::vector<StoredRecord> records) {
    // Clearing first drops records missing from the input; for a repeated id and type the later
    // record wins.
    persisted_.clear();
    for (StoredRecord& record : records) {
        persisted_.insert_or_assign(Key(record.id, std::move(record.type)), std::move(record.text));
    }
}

}  // namespace kst::gui
