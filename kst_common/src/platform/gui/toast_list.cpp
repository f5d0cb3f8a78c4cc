/*
 * Prunes expired and excess toasts from the caller's deque and paints the rest onto ImGui's
 * foreground draw list, stacked upward from the bottom-right corner of the current window with the
 * newest lowest. Painting outside any window's layout means the toasts take no space and cover
 * other items. Afterwards the context is asked to repaint when the first remaining toast expires,
 * so it disappears on time without drawing frames in between.
 */
#include "platform/gui/toast_list.h"

#include <algorithm>

#include <imgui.h>

#include "platform/gui/context.h"

namespace kst::gui {
namespace {

constexpr float kMargin = 12.0F;
constexpr float kMaxTextWidth = 320.0F;

// Draws one toast with its bottom-right corner at `corner`; gives its height.
float draw_toast(ImDrawList* draw, ImVec2 corner, const state::Toast& toast) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* text = toast.message.c_str();
    // The text wraps at 320 points, so a toast is at most that plus the horizontal padding wide.
    const ImVec2 text_size = ImGui::CalcTextSize(text, nullptr, false, kMaxTextWidth);
    const ImVec2 padding = style.WindowPadding;
    const ImVec2 min(corner.x - text_size.x - 2.0F * padding.x, corner.y - text_size.y - 2.0F * padding.y);
    draw->AddRectFilled(min, corner, ImGui::GetColorU32(ImGuiCol_PopupBg), style.PopupRounding);
    draw->AddRect(min, corner, ImGui::GetColorU32(ImGuiCol_Border), style.PopupRounding);
    draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(min.x + padding.x, min.y + padding.y),
                  ImGui::GetColorU32(ImGuiCol_Text), text, nullptr, kMaxTextWidth);
    return corner.y - min.y;
}

}  // namespace

void drop_old_toasts(std::deque<state::Toast>& toasts, std::size_t max_toasts, std::chrono::steady_clock::time_point now) {
    // A toast expires at the instant created plus duration: one made at 0 with a 3 s duration is
    // gone when now reaches 3 s.
    std::erase_if(toasts, [now](const state::Toast& toast) { return now >= toast.created + toast.duration; });
    while (toasts.size() > max_toasts) toasts.pop_front();
}

void ToastList::show(std::deque<state::Toast>& toasts, std::chrono::steady_clock::time_point now) const {
    drop_old_toasts(toasts, max_toasts, now);
    if (toasts.empty()) return;
    ImGui::PushID(id);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    // The corner of the area the list is drawn in (the page's central
    // panel), so that the toasts leave the panels around it free.
    const ImVec2 area_max(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                          ImGui::GetWindowPos().y + ImGui::GetWindowSize().y);
    ImVec2 corner(area_max.x - kMargin, area_max.y - kMargin);
    auto next_expiry = std::chrono::steady_clock::time_point::max();
    // Walks from the back to the front, moving the corner up by each toast's height plus the item
    // spacing, so the back of the deque sits lowest.
    for (auto toast = toasts.rbegin(); toast != toasts.rend(); ++toast) {
        corner.y -= draw_toast(draw, corner, *toast) + ImGui::GetStyle().ItemSpacing.y;
        next_expiry = std::min(next_expiry, toast->created + toast->duration);
    }
    ImGui::PopID();
    // Every toast still here expires after now, since expired ones were erased above, so the delay
    // is positive.
    Context::current().request_repaint_after(next_expiry - now);
}

}  // namespace kst::gui
