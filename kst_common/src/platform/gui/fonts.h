#pragma once

#include <imgui.h>

namespace kst::gui {

// The text styles the interface draws with.
struct Fonts {
    ImFont* body = nullptr;  // the default font
    ImFont* heading = nullptr;
    ImFont* monospace = nullptr;
};

// Adds DejaVu Sans (body and heading) and DejaVu Sans Mono, each with the
// symbol font merged in for the glyphs DejaVu lacks, to the atlas, which the
// caller then builds. A glyph no font has is drawn as the replacement mark.
// A missing font file is logged and replaced by ImGui's built-in font.
Fonts load_fonts(ImFontAtlas& atlas);

}  // namespace kst::gui
