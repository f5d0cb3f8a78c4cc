#include "platform/gui/items.h"

#include <cstring>
#include <functional>

#include <imgui_stdlib.h>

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

// The text field drawn by text_field() that is being edited, and the frame
// in which an undo asked it to take up its text afresh.
struct EditedTextField {
    ImGuiID id = 0;
    int reload_frame = -1;
};

ImGuiID edited_text_field_key() { return global_id("edited_text_field"); }

// Puts `text` into ImGui's state of the field being edited, as ImGui does
// when a field starts being edited (ImGui 1.86 offers no call for this). The
// cursor stays, within the new text; the field's undo steps belonged to the
// old text and go.
void take_up(ImGuiInputTextState& field, const std::string& text) {
    // What InputText() on a std::string gives ImGui as the buffer's size.
    const int capacity = static_cast<int>(text.capacity()) + 1;
    field.InitialTextA.resize(static_cast<int>(text.size()) + 1);
    std::memcpy(field.InitialTextA.Data, text.c_str(), text.size() + 1);
    field.TextW.resize(capacity + 1);
    const char* end = nullptr;
    field.CurLenW = ImTextStrFromUtf8(field.TextW.Data, capacity, text.c_str(), nullptr, &end);
    field.CurLenA = static_cast<int>(end - text.c_str());
    field.TextA.resize(0);
    field.TextAIsValid = false;
    field.CursorClamp();
    field.CursorAnimReset();
    field.Stb.undostate.undo_point = 0;
    field.Stb.undostate.undo_char_point = 0;
    field.Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
    field.Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
}

// Draws a text field with `draw`, first handing it `text` afresh when an
// undo in this frame asked for it, and remembers it while it is edited.
bool edit_text(const char* label, std::string& text, const std::function<bool()>& draw) {
    WidgetMemory& memory = Context::current().memory();
    ImGuiContext& g = *GImGui;
    const auto* edited = memory.get_temp<EditedTextField>(edited_text_field_key());
    if (edited != nullptr && edited->reload_frame == ImGui::GetFrameCount() && edited->id == ImGui::GetID(label) &&
        g.ActiveId == edited->id && g.InputTextState.ID == edited->id) {
        take_up(g.InputTextState, text);
    }
    const bool changed = draw();
    note_item(label);
    if (ImGui::IsItemActive()) memory.insert_temp(edited_text_field_key(), EditedTextField{ImGui::GetItemID()});
    return changed;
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

bool text_field(const char* label, std::string& text) {
    return edit_text(label, text, [&] { return ImGui::InputText(label, &text); });
}

bool text_field_multiline(const char* label, std::string& text, ImVec2 size) {
    return edit_text(label, text, [&] { return ImGui::InputTextMultiline(label, &text, size); });
}

void reload_text_fields() {
    const ImGuiContext& g = *GImGui;
    WidgetMemory& memory = Context::current().memory();
    const auto* edited = memory.get_temp<EditedTextField>(edited_text_field_key());
    if (g.ActiveId != 0 && edited != nullptr && edited->id == g.ActiveId) {
        memory.insert_temp(edited_text_field_key(), EditedTextField{g.ActiveId, ImGui::GetFrameCount()});
        return;
    }
    // Any other item in use (a number typed into a drag field keeps its own
    // text as well) stops.
    ImGui::ClearActiveID();
}

}  // namespace kst::gui
