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

void paint_grimacing_face(ImDrawList* draw, ImVec2 centre, float size, ImU32 colour) {
    const float r = size * 0.5F;
    const float line = std::max(1.0F, size / 14.0F);
    draw->AddCircle(centre, r - line * 0.5F, colour, 32, line);
    // Eyes.
    const float eye_y = centre.y - r * 0.3F;
    draw->AddCircleFilled(ImVec2(centre.x - r * 0.35F, eye_y), r * 0.11F, colour);
    draw->AddCircleFilled(ImVec2(centre.x + r * 0.35F, eye_y), r * 0.11F, colour);
    // Clenched teeth: a wide mouth with a line between the rows and gaps
    // between the teeth.
    const ImVec2 mouth_min(centre.x - r * 0.55F, centre.y + r * 0.12F);
    const ImVec2 mouth_max(centre.x + r * 0.55F, centre.y + r * 0.52F);
    draw->AddRect(mouth_min, mouth_max, colour, r * 0.12F, ImDrawFlags_None, line);
    const float middle = (mouth_min.y + mouth_max.y) * 0.5F;
    draw->AddLine(ImVec2(mouth_min.x, middle), ImVec2(mouth_max.x, middle), colour, line);
    for (int tooth = 1; tooth < 4; ++tooth) {
        const float x = mouth_min.x + (mouth_max.x - mouth_min.x) * static_cast<float>(tooth) / 4.0F;
        draw->AddLine(ImVec2(x, mouth_min.y), ImVec2(x, mouth_max.y), colour, line);
    }
}

}  // namespace kst::gui
