#pragma once

#include <imgui.h>

namespace kst::gui {

// A turning arc that says "busy". It asks for frames while it is shown.
// Size 0 means the height of an interactive item; colour 0 the text colour.
void spinner(float size = 0.0F, ImU32 colour = 0);

// The same arc, `size` points across, painted centred on `centre` without
// taking layout space.
void paint_spinner(ImDrawList* draw, ImVec2 centre, float size, ImU32 colour = 0);

}  // namespace kst::gui
