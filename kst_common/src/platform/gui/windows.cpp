/*
 * Pins an opaque, fixed-size or auto-sized ImGui window to the middle of the display and runs the
 * caller's contents inside it only when ImGui reports the window open.
 */
#include "platform/gui/windows.h"

namespace kst::gui {

void show_centered_window(const char* title, std::optional<ImVec2> size, const std::function<void()>& contents) {
    const ImGuiIO& io = ImGui::GetIO();
    // Pivot (0.5, 0.5) places the window's centre, not its top-left corner, at the display centre,
    // and ImGuiCond_Always reapplies this every frame.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5F, io.DisplaySize.y * 0.5F), ImGuiCond_Always,
                            ImVec2(0.5F, 0.5F));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_AlwaysAutoResize;
    if (size) ImGui::SetNextWindowContentSize(*size);
    // Opaque, so that a window behind it does not show through.
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    background.w = 1.0F;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    const bool open = ImGui::Begin(title, nullptr, kFlags);
    // Popped right after Begin, so the opaque background colour applies to this window only and
    // not to windows drawn inside the contents.
    ImGui::PopStyleColor();
    if (open) contents();
    // Called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
}

}  // namespace kst::gui
