#pragma once

namespace kst::gui {

// A button that shows whether it is the selected one of a group: filled and
// framed while `selected`, plain otherwise. Returns true when clicked.
bool selectable_button(const char* label, bool selected);

}  // namespace kst::gui
