#pragma once

#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/gui/paint.h"
#include "utils/rect_transformer.h"

namespace kst {

// The red outline of a rectangle the user draws or a ROI on the image.
inline constexpr gui::Stroke kRoiStroke{2.0F, IM_COL32(255, 0, 0, 255)};

// Lets the user draw a rectangle by dragging over `bounds`; both corners
// are clamped into it. Only the drag's start point outlives a frame: it is
// kept in the temporary widget memory under the creator's id.
struct RectCreator {
    ImRect bounds;
    gui::Stroke stroke = kRoiStroke;
    float corner_radius = 0.0F;  // rounded to whole points, 0 to 255
    gui::StrokeKind stroke_kind = gui::StrokeKind::Outside;

    // The rectangle spanned by the drag, in the frame in which the user
    // releases it, when it has an area; nothing in every other frame.
    std::optional<ImRect> show();
};

inline ScreenRect to_screen_rect(const ImRect& rect) {
    return {{rect.Min.x, rect.Min.y}, {rect.Max.x, rect.Max.y}};
}

}  // namespace kst
