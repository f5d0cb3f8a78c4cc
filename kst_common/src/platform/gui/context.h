#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include <imgui.h>

#include "platform/gui/fonts.h"
#include "platform/gui/items.h"
#include "platform/gui/panels.h"
#include "platform/gui/textures.h"
#include "platform/gui/widget_memory.h"

namespace kst::gui {

// What the toolkit keeps for one window beside ImGui's own context: the
// widget memory, the frame's redraw request, the textures and the panel
// layout. The window shell (or the tests' frame driver) owns it and brackets
// every frame with begin_frame and end_frame, between ImGui::NewFrame and
// ImGui::Render. Everything between them draws into a borderless window that
// covers the whole display, so that panels and plain widgets need no window
// of their own.
class Context {
public:
    Context(Textures& textures, Fonts fonts) : textures_(&textures), fonts_(fonts) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The context of the frame being drawn.
    static Context& current();

    void begin_frame();
    void end_frame();

    WidgetMemory& memory() { return memory_; }
    Textures& textures() { return *textures_; }
    [[nodiscard]] const Fonts& fonts() const { return fonts_; }
    // What remains of the window for panels in this frame.
    PanelRegion& screen() { return screen_; }

    // Asks for the next frame within `delay`, even without input; the
    // shortest request of a frame wins.
    void request_repaint_after(std::chrono::duration<double> delay);
    void request_repaint() { request_repaint_after(std::chrono::duration<double>::zero()); }
    // The delay asked for in the last frame, if any.
    [[nodiscard]] std::optional<std::chrono::duration<double>> repaint_delay() const { return repaint_delay_; }

    // Tests install a recorder to find the labelled items of a frame by
    // their label (see items.h); nullptr removes it.
    void set_item_recorder(ItemRecorder* recorder) { recorder_ = recorder; }
    // The recorder of the frame being drawn; nullptr when there is none or
    // no frame is being drawn.
    static ItemRecorder* item_recorder_of_frame();

    // Seconds since the window's first frame: the time ImGui keeps.
    [[nodiscard]] static double input_time() { return ImGui::GetTime(); }

private:
    WidgetMemory memory_;
    Textures* textures_;
    Fonts fonts_;
    PanelRegion screen_{ImRect()};
    std::optional<std::chrono::duration<double>> repaint_delay_;
    ItemRecorder* recorder_ = nullptr;
};

// The id of a record kept once per window, made from its key text alone.
ImGuiID global_id(std::string_view key);
// The id of a record kept per UI region: the key text within the current
// ImGui id scope (window and pushed ids).
ImGuiID region_id(std::string_view key);

}  // namespace kst::gui
