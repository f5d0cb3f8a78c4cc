#pragma once

namespace kst::gui {

// An on/off slider bound to `on`; a click flips it. Returns true in the
// frame in which the user flipped it. `id` is the ImGui id of the item
// (usually "##name").
bool toggle_switch(const char* id, bool* on);

}  // namespace kst::gui
