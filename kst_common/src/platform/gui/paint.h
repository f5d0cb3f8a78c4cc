#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace kst::gui {

// Where an outline lies relative to the edge of its rectangle.
enum class StrokeKind { Inside, Middle, Outside };

struct Stroke {
    float width = 1.0F;
    ImU32 colour = IM_COL32_WHITE;
};

// Paints the outline of `rect`, no fill. The corner radius is rounded to a
// whole point, half away from zero, and kept within 0 to 255.
void paint_rect_outline(ImDrawList* draw, const ImRect& rect, float corner_radius, Stroke stroke, StrokeKind kind);

// A grimacing face `size` points high centred on `centre`: the notice that
// something went wrong. ImGui's 16-bit characters cannot show the emoji.
void paint_grimacing_face(ImDrawList* draw, ImVec2 centre, float size, ImU32 colour);

}  // namespace kst::gui
