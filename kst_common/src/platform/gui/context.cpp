/*
 * The Context is found through ImGui's IO UserData, which begin_frame sets, so current() works
 * only after begin_frame. begin_frame also clears the repaint request, resets the panel region to
 * the whole display and opens the full-display root window that end_frame closes.
 */
#include "platform/gui/context.h"

#include <cassert>

namespace kst::gui {

Context& Context::current() {
    auto* context = static_cast<Context*>(ImGui::GetIO().UserData);
    // The assert is checked only in builds without NDEBUG.
    assert(context != nullptr && "gui::Context::current() outside a frame bracketed by begin_frame/end_frame");
    return *context;
}

ItemRecorder* Context::item_recorder_of_frame() {
    // This check lets code drawn outside any ImGui context get nullptr instead of calling GetIO on
    // a null context.
    if (ImGui::GetCurrentContext() == nullptr) return nullptr;
    const auto* context = static_cast<const Context*>(ImGui::GetIO().UserData);
    return context != nullptr ? context->recorder_ : nullptr;
}

void Context::begin_frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.UserData = this;
    // Requests start fresh each frame; for example, asking for 0.5 s and then 0.2 s leaves 0.2 s.
    repaint_delay_.reset();
    const ImRect display(ImVec2(0.0F, 0.0F), io.DisplaySize);
    screen_ = PanelRegion(display);

    ImGui::SetNextWindowPos(display.Min);
    ImGui::SetNextWindowSize(display.GetSize());
    // These pushes apply only around Begin, which takes the padding, border and rounding at that
    // point; the widgets inside keep the style's defaults.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0F, 0.0F));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0F);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0F);
    constexpr ImGuiWindowFlags kRootFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                            ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin("##kst_root", nullptr, kRootFlags);
    ImGui::PopStyleVar(3);
}

void Context::end_frame() {
    ImGui::End();
}

void Context::request_repaint_after(std::chrono::duration<double> delay) {
    if (!repaint_delay_ || delay < *repaint_delay_) repaint_delay_ = delay;
}

// Seed 0 ignores the id stack, so a key gives the same id in every window; region_id hashes within
// the current scope.
ImGuiID global_id(std::string_view key) { return ImHashStr(key.data(), key.size(), 0); }

ImGuiID region_id(std::string_view key) { return ImGui::GetID(key.data(), key.data() + key.size()); }

}  // namespace kst::gui
