/*
 * Runs ImGui frames without a window for widget tests. The constructor makes an ImGui context with
 * no ini file, builds the program's font atlas, and hands a gui::Context the counting textures and
 * the item log. Setters change ImGui's IO, which the next frame() reads; click, hold, drag and
 * press_key build gestures out of whole frames, and find_item and click_item look up items logged
 * in the last finished frame.
 */
#include "ui_support/frame_driver.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/gui/fonts.h"

namespace kst::test {

ImTextureID CountingTextures::gray_texture(const GrayImage& image) {
    last_pixels = image.pixels;
    ++requests;
    // The id is the running request count, so ids go 1, 2, 3 and stay distinct.
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(requests));
}

void ItemLog::end_frame() {
    // A moved-from vector is only valid, so clear() makes current_ surely empty for the next
    // frame.
    last_ = std::move(current_);
    current_.clear();
}

FrameDriver::FrameDriver(ImVec2 display_size) : imgui_(ImGui::CreateContext()) {
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // No ini file, so no window settings pass between tests through the disk.
    io.IniFilename = nullptr;
    io.DisplaySize = display_size;
    // ImGui's key names map onto the key array one to one.
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
    const gui::Fonts fonts = gui::load_fonts(*io.Fonts);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // ImGui needs the atlas built before the first NewFrame; the pixels themselves are not used
    // here.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    ctx_ = std::make_unique<gui::Context>(textures_, fonts);
    ctx_->set_item_recorder(&items_);
}

FrameDriver::~FrameDriver() {
    // The GUI context goes while the ImGui context it was made with still exists.
    ctx_.reset();
    ImGui::DestroyContext(imgui_);
}

void FrameDriver::frame(const std::function<void()>& draw) {
    // Made current on every frame because several drivers can live at once, as after a restart.
    ImGui::SetCurrentContext(imgui_);
    ImGui::GetIO().DeltaTime = static_cast<float>(frame_time_);
    ImGui::NewFrame();
    ctx_->begin_frame();
    draw();
    ctx_->end_frame();
    ImGui::Render();
    textures_.end_frame();
    // The item log rolls over after the frame ends, so items() always shows a complete frame.
    items_.end_frame();
}

void FrameDriver::frames(int count, const std::function<void()>& draw) {
    for (int i = 0; i < count; ++i) frame(draw);
}

void FrameDriver::move_pointer(ImVec2 position) { ImGui::GetIO().MousePos = position; }

// -FLT_MAX on both axes is ImGui's value for a pointer with no position.
void FrameDriver::remove_pointer() { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); }

void FrameDriver::set_button(ImGuiMouseButton button, bool down) { ImGui::GetIO().MouseDown[button] = down; }

void FrameDriver::set_key(ImGuiKey key, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    // The key map is the identity set up in the constructor, so this indexes KeysDown by the key
    // itself.
    io.KeysDown[io.KeyMap[key]] = down;
}

void FrameDriver::set_modifiers(bool ctrl, bool shift, bool alt, bool super) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = ctrl;
    io.KeyShift = shift;
    io.KeyAlt = alt;
    io.KeySuper = super;
}

void FrameDriver::type_text(std::string_view utf8) { ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str()); }

void FrameDriver::click(ImVec2 position, const std::function<void()>& draw, ImGuiMouseButton button) {
    // A click is a hold of zero extra frames: one frame to move, one with the button down, one
    // with it up.
    hold(position, 0, draw, button);
}

void FrameDriver::hold(ImVec2 position, int frames_held, const std::function<void()>& draw, ImGuiMouseButton button) {
    move_pointer(position);
    frame(draw);
    set_button(button, true);
    frame(draw);
    frames(frames_held, draw);
    set_button(button, false);
    frame(draw);
}

void FrameDriver::drag(ImVec2 from, ImVec2 to, int steps, const std::function<void()>& draw) {
    move_pointer(from);
    frame(draw);
    set_button(ImGuiMouseButton_Left, true);
    frame(draw);
    for (int step = 1; step <= steps; ++step) {
        // t runs from 1/steps to exactly 1, ending on `to`: 4 steps from (0,0) to (100,0) visit x
        // 25, 50, 75, 100. With 0 steps the pointer never moves and the release happens at `from`.
        const float t = static_cast<float>(step) / static_cast<float>(steps);
        move_pointer(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        frame(draw);
    }
    set_button(ImGuiMouseButton_Left, false);
    frame(draw);
}

void FrameDriver::press_key(ImGuiKey key, const std::function<void()>& draw) {
    set_key(key, true);
    frame(draw);
    set_key(key, false);
    frame(draw);
}

std::optional<gui::ItemRecord> FrameDriver::find_item(std::string_view label, int occurrence) const {
    for (const gui::ItemRecord& item : items()) {
        // The post-decrement compares before counting down and only runs on matching labels, so
        // occurrence 1 returns the second match.
        if (item.label == label && occurrence-- == 0) return item;
    }
    return std::nullopt;
}

std::vector<std::string> FrameDriver::item_labels() const {
    std::vector<std::string> labels;
    labels.reserve(items().size());
    for (const gui::ItemRecord& item : items()) labels.push_back(item.label);
    return labels;
}

bool FrameDriver::click_item(std::string_view label, const std::function<void()>& draw, ImGuiMouseButton button,
                             int occurrence) {
    const std::optional<gui::ItemRecord> item = find_item(label, occurrence);
    if (!item) {
        ADD_FAILURE() << "no item \"" << label << "\" (occurrence " << occurrence << ") in the last frame";
        return false;
    }
    click(item->rect.GetCenter(), draw, button);
    // One more frame so a popup opened by the click is laid out and drawn.
    frame(draw);
    return true;
}

bool FrameDriver::enter_text(std::string_view label, std::string_view text, const std::function<void()>& draw,
                             int occurrence) {
    // Control stays held through the click and Control+A, and is released even when the item is
    // missing so it cannot leak into later frames.
    set_modifiers(true, false, false, false);
    const bool found = click_item(label, draw, ImGuiMouseButton_Left, occurrence);
    press_key(ImGuiKey_A, draw);
    set_modifiers(false, false, false, false);
    if (!found) return false;
    type_text(text);
    frame(draw);
    press_key(ImGuiKey_Enter, draw);
    return true;
}

}  // namespace kst::test
