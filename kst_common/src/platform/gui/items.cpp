#include "platform/gui/items.h"

#include "platform/gui/context.h"

namespace kst::gui {
namespace {

// The text an item shows: its label up to "##", or the whole label when
// nothing comes before it.
std::string_view shown_text(std::string_view label) {
    const std::size_t hidden = label.find("##");
    if (hidden == 0 || hidden == std::string_view::npos) return label;
    return label.substr(0, hidden);
}

// Items of a hidden window are not noted: they are not on the screen. A
// popup is hidden in its first frame, while ImGui measures its contents.
void note(const ImGuiLastItemData& item, const ImGuiWindow* window, std::string_view text) {
    ItemRecorder* recorder = Context::item_recorder_of_frame();
    if (recorder == nullptr || window == nullptr || window->Hidden) return;
    recorder->record(ItemRecord{std::string(text), item.Rect, (item.InFlags & ImGuiItemFlags_Disabled) == 0});
}

// An item that opened its window (menu, combo list) is no longer the last
// item: the window keeps the item's data as its parent's last item.
void note_opener(std::string_view label, bool opened) {
    const ImGuiContext& g = *GImGui;
    if (!opened) {
        note(g.LastItemData, g.CurrentWindow, shown_text(label));
        return;
    }
    const auto& stack = g.CurrentWindowStack;
    const ImGuiWindow* parent = stack.Size >= 2 ? stack[stack.Size - 2].Window : nullptr;
    note(stack.back().ParentLastItemDataBackup, parent, shown_text(label));
}

}  // namespace

void note_item(std::string_view label) { note(GImGui->LastItemData, GImGui->CurrentWindow, shown_text(label)); }

bool button(const char* label, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    ImGui::EndDisabled();
    note_item(label);
    return clicked;
}

bool menu_item(const char* label, const char* shortcut, bool selected, bool enabled) {
    const bool clicked = ImGui::MenuItem(label, shortcut, selected, enabled);
    note_item(label);
    return clicked;
}

bool begin_menu(const char* label, bool enabled) {
    const bool open = ImGui::BeginMenu(label, enabled);
    note_opener(label, open);
    return open;
}

bool selectable(const char* label, bool selected, ImGuiSelectableFlags flags, ImVec2 size) {
    const bool clicked = ImGui::Selectable(label, selected, flags, size);
    note_item(label);
    return clicked;
}

bool collapsing_header(const char* label, ImGuiTreeNodeFlags flags) {
    const bool open = ImGui::CollapsingHeader(label, flags);
    note_item(label);
    return open;
}

bool begin_combo(const char* id, const char* preview, ImGuiComboFlags flags) {
    const bool open = ImGui::BeginCombo(id, preview, flags);
    note_opener(preview, open);
    return open;
}

bool combo_cuts_preview(std::string_view preview, float width) {
    // The box shows its text from the frame padding up to the arrow button.
    const float room = width - ImGui::GetFrameHeight() - ImGui::GetStyle().FramePadding.x;
    return ImGui::CalcTextSize(preview.data(), preview.data() + preview.size()).x > room;
}

void label(std::string_view text) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    note(GImGui->LastItemData, GImGui->CurrentWindow, text);
}

}  // namespace kst::gui
