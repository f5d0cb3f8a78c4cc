#include "widgets/roi_visual.h"

#include <algorithm>

#include "platform/gui/context.h"
#include "platform/gui/items.h"

namespace kst {
namespace {

// The screen position of a ROI's outline while it is dragged.
struct DragPosition {
    ImVec2 top_left;
};

// Keeps a rectangle of `size` with its top-left corner at `top_left` inside
// `area`: raised to the area's top-left first, then lowered so that it ends
// inside the area's bottom-right.
ImVec2 confine(ImVec2 top_left, ImVec2 size, const ImRect& area) {
    top_left = ImMax(top_left, area.Min);
    return ImMin(top_left, ImVec2(area.Max.x - size.x, area.Max.y - size.y));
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
    // A position outlives its drag only if the drag ended while the ROI was
    // not drawn (its lane deleted mid-drag, another image shown): forget it
    // then, or the ROI would stay drawn away from its place.
    if (ImGui::GetActiveID() != id) memory.remove_temp<DragPosition>(id);

    const ScreenRect& image = transformer.image_screen_rect;
    const float scale = transformer.scale;
    const ImVec2 size(static_cast<float>(roi.width) * scale, static_cast<float>(roi.height) * scale);
    ImVec2 top_left(image.min.x + static_cast<float>(roi.x) * scale, image.min.y + static_cast<float>(roi.y) * scale);
    if (const DragPosition* dragged = memory.get_temp<DragPosition>(id)) top_left = dragged->top_left;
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
        memory.insert_temp(id, DragPosition{rect.Min});
    } else if (active) {
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        const ImVec2 moved = confine(ImVec2(rect.Min.x + delta.x, rect.Min.y + delta.y), size, area);
        rect = ImRect(moved, ImVec2(moved.x + size.x, moved.y + size.y));
        // The stored ROI follows only while the whole outline lies on the image.
        if (const std::optional<Region> region = transformer.to_image_frame(to_screen_rect(rect))) {
            lane.roi->x = region->x;
            lane.roi->y = region->y;
        }
        memory.insert_temp(id, DragPosition{moved});
    } else if (deactivated) {
        memory.remove_temp<DragPosition>(id);
    }
}

}  // namespace kst
