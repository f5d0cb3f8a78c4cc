#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include <imgui.h>

namespace kst::gui {

// A record the widget memory can keep across runs: it names its type for
// the stored text and writes and reads its own text form.
template <typename T>
concept PersistedRecord = std::copyable<T> && requires(const T& record, std::string_view text) {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
    { record.to_text() } -> std::convertible_to<std::string>;
    { T::from_text(text) } -> std::same_as<std::expected<T, std::string>>;
};

// One persisted record in its text form, as the store keeps it.
struct StoredRecord {
    ImGuiID id = 0;
    std::string type;
    std::string text;

    friend bool operator==(const StoredRecord&, const StoredRecord&) = default;
};

// Small values that widgets keep between frames, keyed by an ImGui id and
// the value's type. Persisted records survive restarts: a record restored
// from the store stays text until it is first read and is written back in
// its text form. Temporary values live only as long as the memory.
class WidgetMemory {
public:
    // The record of this type under `id`, or nothing when there is none or
    // its stored text cannot be read (logged as a warning; the text stays).
    template <PersistedRecord T>
    std::optional<T> get_persisted(ImGuiID id);
    template <PersistedRecord T>
    void insert_persisted(ImGuiID id, T record);

    template <typename T>
    [[nodiscard]] const T* get_temp(ImGuiID id) const;
    template <typename T>
    void insert_temp(ImGuiID id, T value);
    template <typename T>
    void remove_temp(ImGuiID id);

    // Every persisted record in its text form, ordered by id and type.
    [[nodiscard]] std::vector<StoredRecord> stored_records() const;
    // Replaces the persisted records by these texts; temporary values stay.
    void restore(std::vector<StoredRecord> records);

private:
    // A record read or written in this run, with the function that writes
    // it as text.
    struct Live {
        std::any value;
        std::string (*to_text)(const std::any&);
    };
    using Key = std::pair<ImGuiID, std::string>;

    static void warn_unreadable(std::string_view type, const std::string& error, const std::string& text);

    std::map<Key, std::variant<std::string, Live>> persisted_;
    std::map<std::pair<ImGuiID, std::type_index>, std::any> temp_;
};

template <PersistedRecord T>
std::optional<T> WidgetMemory::get_persisted(ImGuiID id) {
    const auto found = persisted_.find(Key(id, std::string(T::kTypeName)));
    if (found == persisted_.end()) return std::nullopt;
    auto& entry = found->second;
    if (const Live* live = std::get_if<Live>(&entry)) {
        const T* value = std::any_cast<T>(&live->value);
        return value != nullptr ? std::optional<T>(*value) : std::nullopt;
    }
    const std::string& text = std::get<std::string>(entry);
    std::expected<T, std::string> read = T::from_text(text);
    if (!read) {
        warn_unreadable(T::kTypeName, read.error(), text);
        return std::nullopt;
    }
    insert_persisted(id, *read);
    return std::move(*read);
}

template <PersistedRecord T>
void WidgetMemory::insert_persisted(ImGuiID id, T record) {
    auto to_text = [](const std::any& value) -> std::string { return std::any_cast<const T&>(value).to_text(); };
    persisted_.insert_or_assign(Key(id, std::string(T::kTypeName)), Live{std::move(record), to_text});
}

template <typename T>
const T* WidgetMemory::get_temp(ImGuiID id) const {
    const auto found = temp_.find({id, std::type_index(typeid(T))});
    return found == temp_.end() ? nullptr : std::any_cast<T>(&found->second);
}

template <typename T>
void WidgetMemory::insert_temp(ImGuiID id, T value) {
    temp_.insert_or_assign({id, std::type_index(typeid(T))}, std::any(std::move(value)));
}

template <typename T>
void WidgetMemory::remove_temp(ImGuiID id) {
    temp_.erase({id, std::type_index(typeid(T))});
}

}  // namespace kst::gui
