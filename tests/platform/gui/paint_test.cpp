/*
 * Tests where paint_rect_outline puts its stroke relative to the rectangle, and that it adds
 * nothing when there is nothing to draw. Each case paints into a standalone draw list and measures
 * the box around the vertices it produced.
 */
#include "platform/gui/paint.h"

#include <gtest/gtest.h>

#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

// The bounding box of the vertices `paint` adds to a fresh draw list
// without anti-aliasing.
ImRect painted_bounds(const std::function<void(ImDrawList*)>& paint) {
    // The list takes the shared data of the current ImGui context, so it may only be used inside a
    // driver frame.
    ImDrawList draw(ImGui::GetDrawListSharedData());
    draw._ResetForNewFrame();
    draw.PushClipRectFullScreen();
    // Clearing the flags turns off anti-aliasing, so no feather vertices extend past the geometric
    // edge being measured.
    draw.Flags = ImDrawListFlags_None;
    paint(&draw);
    // The box starts inverted so the first vertex sets both corners; if nothing was painted it
    // stays inverted.
    ImRect bounds(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    for (const ImDrawVert& vertex : draw.VtxBuffer) bounds.Add(vertex.pos);
    return bounds;
}

TEST(PaintRectOutline, TheStrokeKindPlacesTheLineAgainstTheEdge) {
    test::FrameDriver driver;
    struct Case {
        StrokeKind kind;
        float min;
        float max;
    };
    // A 2-point stroke around the rectangle from 10 to 30.
    const Case cases[] = {
        {StrokeKind::Outside, 8.0F, 32.0F},
        {StrokeKind::Middle, 9.0F, 31.0F},
        {StrokeKind::Inside, 10.0F, 30.0F},
    };
    // For a 2-point stroke on edges at 10 and 30: Outside spans 8 to 32, Middle spans 9 to 31
    // (half the width on each side) and Inside spans 10 to 30.
    driver.frame([&] {
        for (const Case& c : cases) {
            const ImRect bounds = painted_bounds([&](ImDrawList* draw) {
                paint_rect_outline(draw, ImRect(10, 10, 30, 30), 0.0F, Stroke{2.0F, IM_COL32(255, 0, 0, 255)}, c.kind);
            });
            // ImGui ends its path 0.49 inside the far corner, not 0.5.
            EXPECT_NEAR(bounds.Min.x, c.min, 0.02F) << static_cast<int>(c.kind);
            EXPECT_NEAR(bounds.Max.y, c.max, 0.02F) << static_cast<int>(c.kind);
        }
    });
}

TEST(PaintRectOutline, NothingIsPaintedWithoutWidthOrColour) {
    test::FrameDriver driver;
    driver.frame([] {
        // One stroke has zero width and the other zero alpha; neither may add a single vertex.
        for (const Stroke stroke : {Stroke{0.0F, IM_COL32_WHITE}, Stroke{2.0F, IM_COL32(255, 0, 0, 0)}}) {
            ImDrawList draw(ImGui::GetDrawListSharedData());
            draw._ResetForNewFrame();
            draw.PushClipRectFullScreen();
            paint_rect_outline(&draw, ImRect(10, 10, 30, 30), 0.0F, stroke, StrokeKind::Outside);
            EXPECT_TRUE(draw.VtxBuffer.empty());
        }
    });
}

}  // namespace
}  // namespace kst::gui
