#pragma once

#include <concepts>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/context.h"
#include "platform/gui/widget_memory.h"
#include "platform/notation/reader.h"

namespace kst::ui_state {

// A small record of interface state kept in the persisted widget memory
// under an id made from its key text: once per window (the *_ctx
// operations) or once per UI region (the *_mem operations, which use the
// current ImGui id scope). An absent or unreadable record reads as nothing;
// the caller then uses the record's defaults.
template <typename T>
concept UiStateMemory = gui::PersistedRecord<T> && requires {
    { T::kKeyText } -> std::convertible_to<std::string_view>;
};

template <UiStateMemory T>
std::optional<T> load_from_mem(gui::Context& ctx) {
    return ctx.memory().get_persisted<T>(gui::region_id(T::kKeyText));
}

template <UiStateMemory T>
void save_to_mem(const T& record, gui::Context& ctx) {
    ctx.memory().insert_persisted(gui::region_id(T::kKeyText), record);
}

template <UiStateMemory T>
std::optional<T> load_from_ctx(gui::Context& ctx) {
    return ctx.memory().get_persisted<T>(gui::global_id(T::kKeyText));
}

template <UiStateMemory T>
void save_to_ctx(const T& record, gui::Context& ctx) {
    ctx.memory().insert_persisted(gui::global_id(T::kKeyText), record);
}

// Reads a whole record text: its type name may stand before "(", fields
// come in any order, each at most once, unknown fields are skipped with
// their values, and nothing but whitespace may follow. `on_field` reads the
// fields the record knows (see notation::Reader::read_record).
template <typename OnField>
std::expected<void, std::string> read_record_text(notation::Reader& reader, std::string_view type_name,
                                                  OnField&& on_field) {
    notation::Status read = reader.read_record(type_name, std::forward<OnField>(on_field));
    if (read) read = reader.finish();
    if (!read) return std::unexpected(read.error().located_text());
    return {};
}

}  // namespace kst::ui_state
