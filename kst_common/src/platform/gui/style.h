#pragma once

#include <imgui.h>

namespace kst::gui {

// Copies the current style, gives it the dark or the light colours and
// installs it; sizes and spacing stay.
void set_visuals(bool dark);

// True when the current style draws light text on dark backgrounds.
bool style_is_dark();

// Colours the current theme uses for errors and for links.
ImVec4 error_color();
ImVec4 hyperlink_color();

}  // namespace kst::gui
