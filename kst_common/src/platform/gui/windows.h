#pragma once

#include <functional>
#include <optional>

#include <imgui.h>

namespace kst::gui {

// An opaque window anchored at the centre of the display: it cannot be
// moved, resized or collapsed and has no close button, so only its own
// contents close it (by no longer showing it). Its contents area is `size`,
// or fits the contents when no size is given.
void show_centered_window(const char* title, std::optional<ImVec2> size, const std::function<void()>& contents);

}  // namespace kst::gui
