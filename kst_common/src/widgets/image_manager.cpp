/*
 * Draws the image workspace in the space left in the current window. On each frame it asks the
 * image to load, then chooses by load state between three views: the tool panel with the annotated
 * view, the failure notice, or the loading spinner. The area is measured once from the cursor and
 * the available size, so the notice and the spinner centre on the same point.
 */
#include "widgets/image_manager.h"

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/gui/context.h"
#include "platform/gui/items.h"
#include "platform/gui/paint.h"
#include "platform/gui/panels.h"
#include "platform/gui/spinner.h"
#include "platform/gui/style.h"
#include "widgets/annotate_image.h"
#include "widgets/image_tool_panel.h"

namespace kst {
namespace {

constexpr float kSpinnerSize = 48.0F;
// How far below the centre the notice's text begins.
constexpr float kTextOffset = 36.0F;

// A line of text in `font` and `colour` with the middle of its top edge at
// `top`.
void notice_line(ImFont* font, ImVec2 top, std::string_view text, ImU32 colour) {
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    // Shifts left by half the measured width so the text is centred on top.x.
    ImGui::SetCursorScreenPos(ImVec2(top.x - width * 0.5F, top.y));
    gui::label(text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

}  // namespace

void ImageManager::ui() {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImRect area(origin, ImVec2(origin.x + available.x, origin.y + available.y));
    // Runs every frame, before load_state is read by the switch below.
    image.try_load_image();

    const gui::Fonts& fonts = gui::Context::current().fonts();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre = area.GetCenter();
    const ImVec2 text_top(centre.x, centre.y + kTextOffset);
    switch (image.load_state) {
        case ImageLoadState::Loaded: {
            gui::PanelRegion region(area);
            ImageToolPanel{image, other_images}.ui(region);
            // The view takes what the panel leaves: its width and the strip
            // between them that resizes it.
            ImGui::SetCursorScreenPos(region.remaining().Min);
            AnnotateImage{.image = image, .max_size = region.remaining().GetSize(), .transformer = {}}.ui();
            return;
        }
        case ImageLoadState::Failed: {
            const ImU32 colour = ImGui::GetColorU32(gui::error_color());
            // Without a heading font, the face takes the current font size.
            const float face = fonts.heading != nullptr ? fonts.heading->FontSize : ImGui::GetFontSize();
            gui::paint_grimacing_face(draw, centre, face, colour);
            notice_line(fonts.body, text_top, "Failed to load image!", colour);
            return;
        }
        // Any state other than Loaded or Failed shows the spinner.
        default:
            gui::paint_spinner(draw, centre, kSpinnerSize);
            notice_line(fonts.body, text_top, "Loading...", ImGui::GetColorU32(ImGuiCol_Text));
            return;
    }
}

}  // namespace kst
