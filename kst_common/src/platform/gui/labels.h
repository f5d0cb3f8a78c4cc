#pragma once

#include <string_view>

#include <imgui.h>

namespace kst::gui {

// A label in the monospace font and the given colour, drawn verbatim (no
// part of the text is read as an id); shows `tooltip` while
// hovered when one is given.
void monospace_label(std::string_view text, ImVec4 colour, const char* tooltip = nullptr);

// Shows `text` as a tooltip while the last item is hovered (never while it
// is disabled).
void hover_text(std::string_view text);

}  // namespace kst::gui
