/*
 * Draws a busy arc whose start turns once a second while its length swings between a quarter and
 * three quarters of a circle; each paint requests another repaint so it keeps moving.
 */
#include "platform/gui/spinner.h"

#include <cmath>
#include <numbers>

#include "platform/gui/context.h"

namespace kst::gui {

void paint_spinner(ImDrawList* draw, ImVec2 centre, float size, ImU32 colour) {
    if (colour == 0) colour = ImGui::GetColorU32(ImGuiCol_Text);
    // Two points are kept clear for the stroke, so a size of 4 or less draws nothing.
    const float radius = size * 0.5F - 2.0F;
    if (radius <= 0.0F) return;
    const auto time = static_cast<float>(ImGui::GetTime());
    constexpr float kTau = 2.0F * std::numbers::pi_v<float>;
    const float start = time * kTau;
    const float sweep = kTau * (0.5F + 0.25F * std::sin(time * 2.0F));
    draw->PathArcTo(centre, radius, start, start + sweep, 32);
    draw->PathStroke(colour, 0, 2.0F);
    Context::current().request_repaint();
}

void spinner(float size, ImU32 colour) {
    if (size <= 0.0F) size = ImGui::GetFrameHeight();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    paint_spinner(ImGui::GetWindowDrawList(), ImVec2(min.x + size * 0.5F, min.y + size * 0.5F), size, colour);
}

}  // namespace kst::gui
