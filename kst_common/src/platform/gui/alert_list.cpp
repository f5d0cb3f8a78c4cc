/*
 * Draws alerts as full-width boxes, each an invisible button sized to its wrapped message, with
 * the box and text painted over it by hand. AlertList::show pushes its own id and one per index,
 * because every button uses the same "alert" id. It remembers at most one clicked index and
 * removes that alert only after the loop, so the indices stay valid while drawing.
 */
#include "platform/gui/alert_list.h"

#include <optional>
#include <string>

#include <imgui.h>

#include "platform/gui/items.h"

namespace kst::gui {
namespace {

// Gives each alert kind a one-character symbol to put in front of its message.
const char* kind_icon(state::AlertKind kind) {
    switch (kind) {
        case state::AlertKind::Success: return "\u2714";
        case state::AlertKind::Info: return "\u2139";
        case state::AlertKind::Warning: return "\u26A0";
        case state::AlertKind::Error: return "\u2716";
    }
    // Reached only for a kind value that no case covers; the message is then shown without a
    // symbol.
    return "";
}

// Draws one alert across the available width; true when it was clicked.
bool draw_alert(const state::Alert& alert) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const std::string label = std::string(kind_icon(alert.kind)) + "  " + alert.message;
    const float width = ImGui::GetContentRegionAvail().x;
    // Text wraps inside the frame padding on both sides; for example, width 300 and padding 4 wrap
    // at 292.
    const float wrap = width - 2.0F * style.FramePadding.x;
    const ImVec2 text_size = ImGui::CalcTextSize(label.c_str(), nullptr, false, wrap);
    const ImVec2 size(width, text_size.y + 2.0F * style.FramePadding.y);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // When no width is left, nothing is drawn and no click is reported.
    if (size.x <= 0.0F) return false;
    // The button claims the space and gives click and hover state; the box is then painted over
    // that same rectangle.
    const bool clicked = ImGui::InvisibleButton("alert", size);
    note_item(alert.message);
    const bool hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetTooltip("Click to dismiss");

    // An alpha of 0 means the alert has no colour of its own, so the theme's frame and text
    // colours are used; a filled alert always gets black text.
    const bool filled = alert.color.a != 0;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    const ImU32 fill = filled ? IM_COL32(alert.color.r, alert.color.g, alert.color.b, alert.color.a)
                              : ImGui::GetColorU32(ImGuiCol_FrameBg);
    draw->AddRectFilled(min, max, fill, style.FrameRounding);
    if (hovered) draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Text), style.FrameRounding);
    const ImU32 text = filled ? IM_COL32_BLACK : ImGui::GetColorU32(ImGuiCol_Text);
    draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                  ImVec2(min.x + style.FramePadding.x, min.y + style.FramePadding.y), text, label.c_str(), nullptr, wrap);
    return clicked;
}

}  // namespace

// If several alerts report a click in one frame, only the last index is kept, so at most one alert
// goes per frame.
void AlertList::show(std::vector<state::Alert>& alerts) const {
    ImGui::PushID(id);
    std::optional<std::size_t> dismissed;
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (draw_alert(alerts[i])) dismissed = i;
        ImGui::PopID();
    }
    ImGui::PopID();
    if (dismissed) alerts.erase(alerts.begin() + static_cast<std::ptrdiff_t>(*dismissed));
}

}  // namespace kst::gui
