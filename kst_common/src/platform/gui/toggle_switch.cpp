/*
 * Draws a pill-shaped on/off switch as an invisible button with a track and a knob painted over
 * its area, flipping the bound bool when clicked.
 */
#include "platform/gui/toggle_switch.h"

#include <imgui.h>

#include "platform/gui/items.h"

namespace kst::gui {

bool toggle_switch(const char* id, bool* on) {
    const float height = ImGui::GetFrameHeight();
    const float width = height * 1.8F;
    const float radius = height * 0.5F;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, height));
    note_item(id);
    // Flipped before painting, so the switch shows its new state in the frame of the click.
    if (clicked) *on = !*on;

    const bool hovered = ImGui::IsItemHovered();
    ImU32 track = 0;
    if (*on) track = ImGui::GetColorU32(hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
    else track = ImGui::GetColorU32(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, ImVec2(min.x + width, min.y + height), track, radius);
    // The knob's centre sits one radius in from the left when off and from the right when on: for
    // a 20-point frame at x 0 to 36, at 10 or at 26.
    const float knob_x = *on ? min.x + width - radius : min.x + radius;
    draw->AddCircleFilled(ImVec2(knob_x, min.y + radius), radius - 2.0F, ImGui::GetColorU32(ImGuiCol_Text));
    return clicked;
}

}  // namespace kst::gui
