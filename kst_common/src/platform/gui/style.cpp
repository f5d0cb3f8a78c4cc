/*
 * Switches the ImGui style between dark and light colours and picks error and link colours to suit
 * it, judging darkness by the Rec. 709 luma of the window background.
 */
#include "platform/gui/style.h"

namespace kst::gui {

void set_visuals(bool dark) {
    ImGuiStyle style = ImGui::GetStyle();
    if (dark) ImGui::StyleColorsDark(&style);
    else ImGui::StyleColorsLight(&style);
    ImGui::GetStyle() = style;
}

bool style_is_dark() {
    const ImVec4& background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    // A background of 0.1 grey in every channel gives a luma of 0.1, under 0.5, so the style
    // counts as dark.
    const float luma = 0.2126F * background.x + 0.7152F * background.y + 0.0722F * background.z;
    return luma < 0.5F;
}

ImVec4 error_color() {
    return style_is_dark() ? ImVec4(1.0F, 0.56F, 0.56F, 1.0F) : ImVec4(1.0F, 0.0F, 0.0F, 1.0F);
}

ImVec4 hyperlink_color() {
    return style_is_dark() ? ImVec4(0.35F, 0.67F, 1.0F, 1.0F) : ImVec4(0.0F, 0.61F, 1.0F, 1.0F);
}

}  // namespace kst::gui
