#include "platform/gui/paint.h"

#include <algorithm>
#include <cmath>

namespace kst::gui {

void paint_rect_outline(ImDrawList* draw, const ImRect& rect, float corner_radius, Stroke stroke, StrokeKind kind) {
    if (stroke.width <= 0.0F || (stroke.colour & IM_COL32_A_MASK) == 0) return;
    const float radius = std::isnan(corner_radius) ? 0.0F : std::clamp(std::round(corner_radius), 0.0F, 255.0F);
    // How far the middle of the stroke lies outside the edge.
    float offset = 0.0F;
    if (kind == StrokeKind::Inside) offset = -stroke.width * 0.5F;
    if (kind == StrokeKind::Outside) offset = stroke.width * 0.5F;
    // ImGui strokes the path half a point inside the given corners.
    const float grow = offset + 0.5F;
    draw->AddRect(ImVec2(rect.Min.x - grow, rect.Min.y - grow), ImVec2(rect.Max.x + grow, rect.Max.y + grow),
                  stroke.colour, std::max(radius + offset, 0.0F), ImDrawFlags_None, stroke.width);
}

}  // namespace kst::gui
