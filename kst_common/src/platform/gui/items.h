#pragma once

#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace kst::gui {

// One labelled item as it was drawn: what the user reads on it, where it
// lies on the screen and whether it took input.
struct ItemRecord {
    std::string label;
    ImRect rect;
    bool enabled = true;
};

// Receives every labelled item drawn while it is installed in the GUI
// context (Context::set_item_recorder). Only tests install one, to find
// items by their label; the program draws without.
class ItemRecorder {
public:
    virtual ~ItemRecorder() = default;
    virtual void record(ItemRecord item) = 0;
};

// Reports the item drawn last under `label` to the installed recorder, if
// any. The label is the text shown (the part before "##"), or the whole id
// text for an item that shows none ("##invert"). For items that open a
// window when they return true (menus, combo boxes) call it right after them
// (see the wrappers below).
void note_item(std::string_view label);

// ImGui's labelled items, noted for the recorder. `enabled` false draws the
// item disabled (it takes no input).
bool button(const char* label, bool enabled = true);
bool menu_item(const char* label, const char* shortcut = nullptr, bool selected = false, bool enabled = true);
bool begin_menu(const char* label, bool enabled = true);
bool selectable(const char* label, bool selected = false, ImGuiSelectableFlags flags = 0, ImVec2 size = ImVec2(0, 0));
bool collapsing_header(const char* label, ImGuiTreeNodeFlags flags = 0);
// Noted under the text it shows: `preview`.
bool begin_combo(const char* id, const char* preview, ImGuiComboFlags flags = 0);
// Whether the closed box of a combo `width` points wide (with its arrow
// button) cuts `preview` off.
bool combo_cuts_preview(std::string_view preview, float width);
// A plain line of text, noted so that tests can read what is shown.
void label(std::string_view text);

// Text fields editing `text`, one line or several in a box of `size`.
// Returns true when the user changed the text.
bool text_field(const char* label, std::string& text);
bool text_field_multiline(const char* label, std::string& text, ImVec2 size);
// To be called when the texts the fields edit were replaced from elsewhere
// (an undo), before the fields are drawn. A field being edited keeps its own
// copy of the text and would write it back over the new one: it takes up
// the new text instead and goes on editing it, its cursor where it was, its
// own undo steps dropped. Any other item in use stops being used.
void reload_text_fields();

}  // namespace kst::gui
