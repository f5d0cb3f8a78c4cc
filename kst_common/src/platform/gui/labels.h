#pragma once

#include <string_view>

#include <imgui.h>

namespace kst::gui {

// A label in the monospace font and the given colour, drawn verbatim (no
// part of the text is read as an id); shows `hover_text` as a tooltip while
// hovered when one is given.
void monospace_label(std::string_view text, ImVec4 colour, const char* hover_text = nullptr);

}  // namespace kst::gui
