#include "platform/gui/labels.h"

#include "platform/gui/context.h"
#include "platform/gui/items.h"

namespace kst::gui {

void monospace_label(std::string_view text, ImVec4 colour, const char* hover_text) {
    ImGui::PushFont(Context::current().fonts().monospace);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    label(text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    if (hover_text != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover_text);
}

}  // namespace kst::gui
