/*
 * Lays out docked panels by cutting rectangles off a PanelRegion. show_panel takes a strip from
 * one edge of what remains, draws an optional separator and, for resizable side panels, a drag
 * handle, then runs the contents in a child window over the strip; show_central_panel takes
 * whatever is left. Panel sizes are kept per panel id in the ImGui state storage of the window
 * that holds the region, so a side panel keeps its width and a top or bottom panel reuses the
 * height its contents used in the frame before. Panels must be shown in docking order with the
 * central one last, since each take shrinks the region for the next.
 */
#include "platform/gui/panels.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace kst::gui {
namespace {

// Width of the strip between a resizable panel and the rest that the user
// drags; it holds the separator line.
constexpr float kHandleWidth = 6.0F;

bool is_side(Edge edge) { return edge == Edge::Left || edge == Edge::Right; }

// The strip at the inner edge of a side panel `width` wide.
ImRect handle_rect(const ImRect& area, Edge edge, float width) {
    // For a left panel the handle lies just right of the panel: with the area starting at x 0 and
    // a width of 200, the handle spans x 200 to 206.
    if (edge == Edge::Left) return {area.Min.x + width, area.Min.y, area.Min.x + width + kHandleWidth, area.Max.y};
    return {area.Max.x - width - kHandleWidth, area.Min.y, area.Max.x - width, area.Max.y};
}

// The handle as an invisible button of the current window; gives the width
// after this frame's drag and whether the handle is hovered or dragged.
std::pair<float, bool> drag_handle(const ImRect& handle, Edge edge, float width) {
    // An empty handle, as when the region is already used up, submits no button, and the width
    // passes through unchanged.
    if (handle.GetWidth() <= 0.0F || handle.GetHeight() <= 0.0F) return {width, false};
    ImGui::SetCursorScreenPos(handle.Min);
    ImGui::InvisibleButton("resize", handle.GetSize());
    const bool hot = ImGui::IsItemHovered() || ImGui::IsItemActive();
    if (hot) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // Dragging right widens a left panel and narrows a right one: a 10-point move right adds 10 to
    // a left panel's width and takes 10 from a right panel's.
    if (ImGui::IsItemActive()) width += (edge == Edge::Left ? 1.0F : -1.0F) * ImGui::GetIO().MouseDelta.x;
    return {width, hot};
}

void draw_line(ImVec2 from, ImVec2 to, bool highlighted) {
    ImGui::GetWindowDrawList()->AddLine(from, to,
                                        ImGui::GetColorU32(highlighted ? ImGuiCol_SeparatorActive : ImGuiCol_Separator));
}

// The separator on the inner side of `panel`, or in the middle of the handle.
void draw_separator(const ImRect& panel, Edge edge, bool resizable, bool highlighted) {
    const float inset = resizable ? kHandleWidth * 0.5F : 0.0F;
    switch (edge) {
        case Edge::Top: draw_line({panel.Min.x, panel.Max.y}, panel.Max, highlighted); break;
        case Edge::Bottom: draw_line(panel.Min, {panel.Max.x, panel.Min.y}, highlighted); break;
        case Edge::Left:
            draw_line({panel.Max.x + inset, panel.Min.y}, {panel.Max.x + inset, panel.Max.y}, highlighted);
            break;
        case Edge::Right:
            draw_line({panel.Min.x - inset, panel.Min.y}, {panel.Min.x - inset, panel.Max.y}, highlighted);
            break;
    }
}

// Runs `contents` in a child window over `rect`; gives the width and the
// height the contents took, padding (and a vertical scroll bar) included.
ImVec2 fill(const ImRect& rect, ImGuiWindowFlags flags, const std::function<void()>& contents) {
    ImGui::SetCursorScreenPos(rect.Min);
    // Each side is at least 1 point, because ImGui reads a child size of 0 as filling the rest of
    // the window.
    const ImVec2 size(std::max(rect.GetWidth(), 1.0F), std::max(rect.GetHeight(), 1.0F));
    ImVec2 used(0.0F, 0.0F);
    if (ImGui::BeginChild("panel", size, false, flags | ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        contents();
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImGuiWindow* window = ImGui::GetCurrentWindow();
        // CursorMaxPos measured from the window's left edge already holds the left padding, so
        // only the right padding and any vertical scroll bar are added.
        used.x = window->DC.CursorMaxPos.x - window->Pos.x + style.WindowPadding.x + window->ScrollbarSizes.x;
        // The cursor after the last item, less the spacing that item left below itself, plus the
        // bottom padding.
        used.y = ImGui::GetCursorPosY() - style.ItemSpacing.y + style.WindowPadding.y;
    }
    // EndChild is called even when BeginChild returned false, as ImGui requires.
    ImGui::EndChild();
    return used;
}

}  // namespace

// Dummy moves the window's cursor past the area, so later items of the window are laid out below
// it.
PanelRegion PanelRegion::claim(ImVec2 size) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    return PanelRegion(ImRect(min, ImVec2(min.x + size.x, min.y + size.y)));
}

ImRect PanelRegion::take_top(float extent) {
    // Extents are clamped to what remains, so asking for too much empties the region instead of
    // inverting it: take_top(50) with 30 points left takes 30.
    extent = std::clamp(extent, 0.0F, remaining_.GetHeight());
    const ImRect taken(remaining_.Min, {remaining_.Max.x, remaining_.Min.y + extent});
    remaining_.Min.y += extent;
    return taken;
}

ImRect PanelRegion::take_bottom(float extent) {
    extent = std::clamp(extent, 0.0F, remaining_.GetHeight());
    const ImRect taken({remaining_.Min.x, remaining_.Max.y - extent}, remaining_.Max);
    remaining_.Max.y -= extent;
    return taken;
}

ImRect PanelRegion::take_left(float extent) {
    extent = std::clamp(extent, 0.0F, remaining_.GetWidth());
    const ImRect taken(remaining_.Min, {remaining_.Min.x + extent, remaining_.Max.y});
    remaining_.Min.x += extent;
    return taken;
}

ImRect PanelRegion::take_right(float extent) {
    extent = std::clamp(extent, 0.0F, remaining_.GetWidth());
    const ImRect taken({remaining_.Max.x - extent, remaining_.Min.y}, remaining_.Max);
    remaining_.Max.x -= extent;
    return taken;
}

ImRect show_panel(PanelRegion& region, const char* id, const PanelOptions& options,
                  const std::function<void()>& contents) {
    ImGui::PushID(id);
    // The size lives in the storage of the window that holds the region.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID size_id = ImGui::GetID("size");
    const ImGuiStyle& style = ImGui::GetStyle();
    ImRect panel;
    bool highlighted = false;
    if (is_side(options.edge)) {
        float width = storage->GetFloat(size_id, options.default_width);
        // The handle is placed at last frame's width and the drag is applied before clamping, so a
        // drag is held to the same bounds as the stored width.
        if (options.resizable) {
            std::tie(width, highlighted) =
                drag_handle(handle_rect(region.remaining(), options.edge, width), options.edge, width);
        }
        const float gap = options.resizable ? kHandleWidth : 0.0F;
        // min_width wins when it exceeds max_width; the width is then cut to the room left less
        // the handle gap: 200 wanted, 150 left and resizable gives 144.
        width = std::max(std::min(width, options.max_width), options.min_width);
        width = std::min(width, std::max(region.remaining().GetWidth() - gap, 0.0F));
        // The clamped width is stored, so dragging beyond a limit does not build up past it.
        storage->SetFloat(size_id, width);
        panel = options.edge == Edge::Left ? region.take_left(width) : region.take_right(width);
        // The gap is taken after the panel, so the handle strip stays between the panel and the
        // rest.
        if (options.edge == Edge::Left) region.take_left(gap);
        else region.take_right(gap);
    } else {
        // Until the first measurement is stored, a top or bottom panel is one frame height plus
        // vertical padding; it never goes below min_height.
        const float height =
            std::max(storage->GetFloat(size_id, ImGui::GetFrameHeight() + 2.0F * style.WindowPadding.y), options.min_height);
        panel = options.edge == Edge::Top ? region.take_top(height) : region.take_bottom(height);
    }
    if (options.separator) draw_separator(panel, options.edge, options.resizable && is_side(options.edge), highlighted);
    // Top and bottom panels get no scroll bar, as their height follows their contents.
    const ImGuiWindowFlags flags = options.window_flags | (is_side(options.edge) ? 0 : ImGuiWindowFlags_NoScrollbar);
    const ImVec2 used = fill(panel, flags, contents);
    // The height the contents used becomes next frame's height, so these panels fit their contents
    // one frame late; nothing is stored when the child drew nothing.
    if (!is_side(options.edge) && used.y > 0.0F) storage->SetFloat(size_id, used.y);
    // Only a widening is stored, capped at max_width; the next frame still clamps it to min_width
    // and the room left.
    if (is_side(options.edge) && options.fit_contents && used.x > panel.GetWidth()) {
        storage->SetFloat(size_id, std::min(used.x, options.max_width));
    }
    ImGui::PopID();
    return panel;
}

ImRect show_central_panel(PanelRegion& region, const char* id, const std::function<void()>& contents) {
    const ImRect panel = region.remaining();
    ImGui::PushID(id);
    fill(panel, ImGuiWindowFlags_None, contents);
    ImGui::PopID();
    // Empties the region, so nothing shown after this can take space from it.
    region.take_top(panel.GetHeight());
    return panel;
}

}  // namespace kst::gui
