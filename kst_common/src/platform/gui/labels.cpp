/*
 * Text helpers draw through label so tests can read them; hover_text gives the last item a tooltip
 * while it is hovered.
 */
#include "platform/gui/labels.h"

#include "platform/gui/context.h"
#include "platform/gui/items.h"

namespace kst::gui {

void monospace_label(std::string_view text, ImVec4 colour, const char* tooltip) {
    ImGui::PushFont(Context::current().fonts().monospace);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    label(text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    // The tooltip is opened after the font and colour pops, so it attaches to the label and uses
    // the default style.
    if (tooltip != nullptr) hover_text(tooltip);
}

void hover_text(std::string_view text) {
    if (!ImGui::IsItemHovered()) return;
    ImGui::BeginTooltip();
    label(text);
    ImGui::EndTooltip();
}

}  // namespace kst::gui
