#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string_view>
#include <vector>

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
    // The pixel buffer of the last request: the buffer a texture stands for.
    std::shared_ptr<const GrayBytes> last_pixels;
};

// Keeps the labelled items of the frame being drawn and of the frame before.
class ItemLog final : public gui::ItemRecorder {
public:
    void record(gui::ItemRecord item) override { current_.push_back(std::move(item)); }
    // The frame being drawn becomes the last frame.
    void end_frame();
    [[nodiscard]] const std::vector<gui::ItemRecord>& last_frame() const { return last_; }

private:
    std::vector<gui::ItemRecord> current_;
    std::vector<gui::ItemRecord> last_;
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
    // A click as a hand makes it: the same, with `frames_held` more frames
    // with the button down and the pointer at rest before the release.
    void hold(ImVec2 position, int frames_held, const std::function<void()>& draw,
              ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Presses at `from`, moves to `to` in `steps` frames and releases there.
    void drag(ImVec2 from, ImVec2 to, int steps, const std::function<void()>& draw);
    // A frame with the key down, then one with it up.
    void press_key(ImGuiKey key, const std::function<void()>& draw);

    // Labelled items (buttons, menus, menu entries, selectables, headers,
    // combo boxes, switches, text lines: see platform/gui/items.h) as the
    // last frame drew them, in drawing order.
    [[nodiscard]] const std::vector<gui::ItemRecord>& items() const { return items_.last_frame(); }
    // The `occurrence`-th item (0 the first) of the last frame labelled
    // `label`, if drawn.
    [[nodiscard]] std::optional<gui::ItemRecord> find_item(std::string_view label, int occurrence = 0) const;
    // The labels of the last frame's items, in drawing order.
    [[nodiscard]] std::vector<std::string> item_labels() const;
    // Clicks the centre of that item where the last frame drew it (as
    // click() does, disabled or not), then draws one more frame, so that
    // what the click opened (a menu, a combo list, a context menu) is on
    // the screen: ImGui lays a new popup out unseen in its first frame. A
    // missing item fails the test and clicks nothing; the result says
    // whether it was found.
    bool click_item(std::string_view label, const std::function<void()>& draw,
                    ImGuiMouseButton button = ImGuiMouseButton_Left, int occurrence = 0);
    // Types `text` into the item as a user edits a field: a click with
    // Control held (a number field then takes text), Control+A to select
    // what it holds, the text, then Enter.
    bool enter_text(std::string_view label, std::string_view text, const std::function<void()>& draw,
                    int occurrence = 0);

private:
    ImGuiContext* imgui_;
    CountingTextures textures_;
    ItemLog items_;
    std::unique_ptr<gui::Context> ctx_;
    double frame_time_ = 1.0 / 60.0;
};

// The rectangle of the item drawn last in the current frame.
inline ImRect last_item_rect() { return {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}; }

}  // namespace kst::test

// Comparison and printing of ImGui's points for test assertions.
inline bool operator==(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const ImVec2& point, std::ostream* out) { *out << "(" << point.x << ", " << point.y << ")"; }
