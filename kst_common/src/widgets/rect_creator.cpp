#include "widgets/rect_creator.h"

#include <algorithm>

#include "platform/gui/context.h"

namespace kst {
namespace {

// Where the pointer went down for the drag in progress.
struct DragStart {
    ImVec2 point;
};

ImVec2 clamp_to(const ImRect& bounds, ImVec2 point) {
    return {std::clamp(point.x, bounds.Min.x, bounds.Max.x), std::clamp(point.y, bounds.Min.y, bounds.Max.y)};
}

// The rectangle spanned by two points, each clamped into `bounds` first.
ImRect spanned(const ImRect& bounds, ImVec2 a, ImVec2 b) {
    a = clamp_to(bounds, a);
    b = clamp_to(bounds, b);
    return {ImMin(a, b), ImMax(a, b)};
}

}  // namespace

std::optional<ImRect> RectCreator::show() {
    gui::WidgetMemory& memory = gui::Context::current().memory();
    ImGui::SetCursorScreenPos(bounds.Min);
    // An item needs some area; an image drawn smaller than a point gets one.
    ImGui::InvisibleButton("rect_creator", ImMax(bounds.GetSize(), ImVec2(1.0F, 1.0F)));
    const ImGuiID id = ImGui::GetItemID();
    const DragStart* start = memory.get_temp<DragStart>(id);
    const bool pointer_known = ImGui::IsMousePosValid();
    const ImVec2 pointer = ImGui::GetIO().MousePos;

    if (ImGui::IsItemActivated()) {
        if (pointer_known) memory.insert_temp(id, DragStart{pointer});
        return std::nullopt;
    }
    if (ImGui::IsItemActive()) {
        if (start != nullptr && pointer_known) {
            gui::paint_rect_outline(ImGui::GetWindowDrawList(), spanned(bounds, start->point, pointer), corner_radius,
                                    stroke, stroke_kind);
        }
        return std::nullopt;
    }
    if (ImGui::IsItemDeactivated()) {
        if (start != nullptr && pointer_known) {
            const ImRect rect = spanned(bounds, start->point, pointer);
            if (rect.GetWidth() > 0.0F && rect.GetHeight() > 0.0F) return rect;
        }
        memory.remove_temp<DragStart>(id);
    }
    return std::nullopt;
}

}  // namespace kst
