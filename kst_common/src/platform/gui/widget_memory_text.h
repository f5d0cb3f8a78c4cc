#pragma once

#include <optional>
#include <string>

#include "platform/gui/widget_memory.h"

namespace kst::gui {

// The persisted records of the widget memory as one object-notation text
// for the store: a map from "<type>_<id in hex>" to the record's text.
std::string widget_memory_text(const WidgetMemory& memory);

// Restores the persisted records from such a text. Nothing or an unreadable
// text (logged as a warning) leaves the memory without persisted records.
void restore_widget_memory(WidgetMemory& memory, const std::optional<std::string>& text);

}  // namespace kst::gui
