/*
 * Buttons and entries that show whether they are selected; each reports its item through note_item
 * so tests can find it.
 */
#include "platform/gui/buttons.h"

#include <imgui.h>

#include "platform/gui/items.h"
#include "platform/gui/labels.h"

namespace kst::gui {

bool selectable_button(const char* label, bool selected) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // An unselected button has a transparent background and no border; a selected one uses the
    // header colour and a 1-pixel border.
    ImGui::PushStyleColor(ImGuiCol_Button, selected ? style.Colors[ImGuiCol_Header] : ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Border, style.Colors[ImGuiCol_HeaderActive]);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, selected ? 1.0F : 0.0F);
    const bool clicked = ImGui::Button(label);
    note_item(label);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    return clicked;
}

bool selectable_text(std::string_view text, bool selected) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 position = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(begin, end);
    // "##entry" shows nothing, so the text is painted at the saved cursor position afterwards;
    // callers must push an id per entry. A width of 0 spans the available width.
    const bool clicked = ImGui::Selectable("##entry", selected, ImGuiSelectableFlags_None, ImVec2(0.0F, size.y));
    note_item(text);
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    draw_list->AddText(position, ImGui::GetColorU32(ImGuiCol_Text), begin, end);
    // The full text goes into a tooltip only when it runs past the window's clip edge.
    if (position.x + size.x > draw_list->GetClipRectMax().x) hover_text(text);
    return clicked;
}

}  // namespace kst::gui
