#pragma once

#include <cfloat>
#include <functional>

#include <imgui.h>
#include <imgui_internal.h>

namespace kst::gui {

// What remains of an area for panels. Each panel docks to one edge of what
// remains, in the order the panels are shown (menu bar, status bar, side
// bars), and the central panel takes the rest. The window's own region is
// Context::screen(); a window makes a nested one with claim().
class PanelRegion {
public:
    explicit PanelRegion(ImRect area) : remaining_(area) {}

    // Reserves `size` at the cursor of the current window as a region.
    static PanelRegion claim(ImVec2 size);

    [[nodiscard]] const ImRect& remaining() const { return remaining_; }
    // Takes `extent` points off the given side of what remains.
    ImRect take_top(float extent);
    ImRect take_bottom(float extent);
    ImRect take_left(float extent);
    ImRect take_right(float extent);

private:
    ImRect remaining_;
};

enum class Edge { Top, Bottom, Left, Right };

struct PanelOptions {
    Edge edge = Edge::Top;
    // Width of a side panel when first shown; top and bottom panels take the
    // height of their contents (at least `min_height`).
    float default_width = 200.0F;
    float min_width = 0.0F;
    float max_width = FLT_MAX;
    float min_height = 20.0F;
    // A side panel whose inner edge the user can drag.
    bool resizable = false;
    // A side panel whose contents need more width than it has widens to
    // fit them from the next frame on (up to max_width), so that nothing
    // is cut off; it cannot be made narrower than its contents.
    bool fit_contents = false;
    // A line between the panel and the rest.
    bool separator = true;
    ImGuiWindowFlags window_flags = ImGuiWindowFlags_None;
};

// Draws `contents` in a panel docked at an edge of what remains of `region`
// and returns the panel's rectangle (its width is the drawn width). A
// resizable panel keeps its width while the window lives.
ImRect show_panel(PanelRegion& region, const char* id, const PanelOptions& options,
                  const std::function<void()>& contents);

// Draws `contents` over everything that remains of `region`.
ImRect show_central_panel(PanelRegion& region, const char* id, const std::function<void()>& contents);

}  // namespace kst::gui
