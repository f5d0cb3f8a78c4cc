#include "widgets/roi_visual.h"

#include <algorithm>

#include "platform/gui/context.h"
#include "platform/gui/items.h"

namespace kst {
namespace {

// A drag in progress: where the outline and the ROI were when it began, and
// where the outline is now.
struct DragState {
    Region start;
    ScreenPoint from;
    ImVec2 top_left;
};

// Keeps a rectangle of `size` with its top-left corner at `top_left` inside
// `area`: raised to the area's top-left first, then lowered so that it ends
// inside the area's bottom-right.
ImVec2 confine(ImVec2 top_left, ImVec2 size, const ImRect& area) {
    top_left = ImMax(top_left, area.Min);
    return ImMin(top_left, ImVec2(area.Max.x - size.x, area.Max.y - size.y));
}

// A frame in which the pointer rests changes nothing: holding a click on a
// ROI leaves it where it is.
bool pointer_moved() {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    return delta.x != 0.0F || delta.y != 0.0F;
}

void menu_button(const char* text, const std::function<void()>& action) {
    if (gui::button(text)) {
        if (action) action();
        ImGui::CloseCurrentPopup();
    }
}

}  // namespace

void RoiVisual::ui() {
    const Region& roi = *lane.roi;
    gui::WidgetMemory& memory = gui::Context::current().memory();
    const ImGuiID id = ImGui::GetID(id_text.c_str());
    // A drag's state outlives the drag only if it ended while the ROI was
    // not drawn (its lane deleted mid-drag, another image shown): forget it
    // then, or the ROI would stay drawn away from its place.
    if (ImGui::GetActiveID() != id) memory.remove_temp<DragState>(id);

    const ScreenRect drawn = transformer.to_screen(roi);
    const ImVec2 size(drawn.max.x - drawn.min.x, drawn.max.y - drawn.min.y);
    ImVec2 top_left(drawn.min.x, drawn.min.y);
    const DragState* drag = memory.get_temp<DragState>(id);
    if (drag != nullptr) top_left = drag->top_left;
    ImRect rect(top_left, ImVec2(top_left.x + size.x, top_left.y + size.y));
    gui::paint_rect_outline(ImGui::GetWindowDrawList(), rect, corner_radius, stroke, stroke_kind);

    ImGui::SetCursorScreenPos(rect.Min);
    // An item needs some area; a ROI narrower than a point gets one.
    ImGui::InvisibleButton(id_text.c_str(), ImMax(size, ImVec2(1.0F, 1.0F)));
    gui::note_item(id_text);
    const bool activated = ImGui::IsItemActivated();
    const bool active = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    const bool hovered = ImGui::IsItemHovered();

    // The menu belongs to this ROI's item (its id), not to every ROI.
    if (ImGui::BeginPopupContextItem()) {
        menu_button("Delete ROI", on_remove_roi);
        menu_button("Delete Lane", on_delete_lane);
        ImGui::EndPopup();
    }
    if (hovered) {
        ImGui::BeginTooltip();
        gui::label(label);
        ImGui::EndTooltip();
    }

    if (activated) {
        memory.insert_temp(id, DragState{roi, drawn.min, rect.Min});
    } else if (active && drag != nullptr && pointer_moved()) {
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        const ImVec2 moved = confine(ImVec2(rect.Min.x + delta.x, rect.Min.y + delta.y), size, area);
        rect = ImRect(moved, ImVec2(moved.x + size.x, moved.y + size.y));
        // The stored ROI follows only while the whole outline lies on the image.
        if (const std::optional<Region> region = transformer.dragged(drag->start, drag->from, to_screen_rect(rect))) {
            lane.roi->x = region->x;
            lane.roi->y = region->y;
        }
        memory.insert_temp(id, DragState{drag->start, drag->from, moved});
    } else if (deactivated) {
        memory.remove_temp<DragState>(id);
    }
}

}  // namespace kst
