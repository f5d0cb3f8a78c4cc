#pragma once

#include <string_view>

namespace kst::gui {

// A button that shows whether it is the selected one of a group: filled and
// framed while `selected`, plain otherwise. Returns true when clicked.
bool selectable_button(const char* label, bool selected);

// A selectable entry across the available width that shows `text` verbatim
// (no part of it is read as an id; push an id per entry). Highlighted while
// `selected`. When the window cuts the text off, hovering shows all of it.
// Returns true when clicked.
bool selectable_text(std::string_view text, bool selected);

}  // namespace kst::gui
