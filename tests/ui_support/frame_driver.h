#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "platform/gui/context.h"
#include "platform/gui/textures.h"

namespace kst::test {

// Textures for frames without a window: hands out distinct ids and counts
// what was asked for.
class CountingTextures final : public gui::Textures {
public:
    ImTextureID gray_texture(const GrayImage& image) override;
    void end_frame() override {}

    int requests = 0;
};

// An ImGui context with a display size and the program's fonts but no
// window, driven frame by frame with synthetic pointer, button, key and time
// input, for testing widgets. Each frame runs `draw` between the GUI
// context's begin_frame and end_frame, as the window shell does.
class FrameDriver {
public:
    explicit FrameDriver(ImVec2 display_size = ImVec2(1280.0F, 800.0F));
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    gui::Context& ctx() { return *ctx_; }
    CountingTextures& textures() { return textures_; }

    // Runs one frame with the input set so far.
    void frame(const std::function<void()>& draw);
    void frames(int count, const std::function<void()>& draw);

    // Input that holds from the next frame on.
    void move_pointer(ImVec2 position);
    // The pointer leaves the window: ImGui knows no position.
    void remove_pointer();
    void set_button(ImGuiMouseButton button, bool down);
    void set_key(ImGuiKey key, bool down);
    void set_modifiers(bool ctrl, bool shift, bool alt, bool super);
    void type_text(std::string_view utf8);
    // Seconds the next frames take (1/60 s unless set).
    void set_frame_time(double seconds) { frame_time_ = seconds; }

    // Moves to `position`, then a frame with the button down and one with
    // it up: ImGui's click.
    void click(ImVec2 position, const std::function<void()>& draw, ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Presses at `from`, moves to `to` in `steps` frames and releases there.
    void drag(ImVec2 from, ImVec2 to, int steps, const std::function<void()>& draw);
    // A frame with the key down, then one with it up.
    void press_key(ImGuiKey key, const std::function<void()>& draw);

private:
    ImGuiContext* imgui_;
    CountingTextures textures_;
    std::unique_ptr<gui::Context> ctx_;
    double frame_time_ = 1.0 / 60.0;
};

// The rectangle of the item drawn last in the current frame.
inline ImRect last_item_rect() { return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

}  // namespace kst::test

// Comparison and printing of ImGui's points for test assertions.
inline bool operator==(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const ImVec2& point, std::ostream* out) { *out << "(" << point.x << ", " << point.y << ")"; }
