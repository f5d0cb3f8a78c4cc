/*
 * Tests the panel layout. show_panel cuts a strip from one edge of a PanelRegion in the order it
 * is called and returns the strip's rectangle, and show_central_panel takes what is left.
 * Resizable side panels are resized by dragging their inner edge, clamped to a minimum width and,
 * when they fit their contents, to the width of those contents. Further tests claim a nested
 * region inside a window and check that a centred window cannot be dragged away.
 */
#include "platform/gui/panels.h"

#include <gtest/gtest.h>

#include "platform/gui/windows.h"
#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

using test::FrameDriver;

// A fixed display size, so expected edges can be compared with exact numbers.
const ImVec2 kDisplay(1000.0F, 600.0F);

// The page's layout: menu bar, status bar, a resizable explorer on the
// left, a resizable tool panel on the right and the central area.
struct Layout {
    ImRect top, bottom, left, right, centre;

    // Top and bottom are claimed first, so the side panels span only the height between them and
    // the centre is squeezed between the sides.
    void draw(PanelRegion& region, float min_left = 96.0F) {
        top = show_panel(region, "top", {.edge = Edge::Top}, [] { ImGui::TextUnformatted("File"); });
        bottom = show_panel(region, "bottom", {.edge = Edge::Bottom}, [] { ImGui::TextUnformatted("Status"); });
        left = show_panel(region, "left",
                          {.edge = Edge::Left, .default_width = 150.0F, .min_width = min_left, .resizable = true}, [] {});
        // Its minimum equals its default width, so the right panel can be widened but never
        // narrowed.
        right = show_panel(region, "right", {.edge = Edge::Right, .default_width = 150.0F, .min_width = 150.0F, .resizable = true},
                           [] {});
        centre = show_central_panel(region, "centre", [] {});
    }
};

TEST(Panels, DockToTheEdgesInTheOrderShownAndTheCentreTakesTheRest) {
    FrameDriver driver(kDisplay);
    Layout layout;
    // The rectangles checked are the ones from the second frame.
    driver.frames(2, [&] { layout.draw(driver.ctx().screen()); });
    EXPECT_EQ(layout.top.Min, ImVec2(0, 0));
    EXPECT_EQ(layout.top.Max.x, kDisplay.x);
    EXPECT_GT(layout.top.GetHeight(), ImGui::GetFontSize()) << "fits one row of text";
    EXPECT_EQ(layout.bottom.Max, kDisplay);
    EXPECT_EQ(layout.left.Min, ImVec2(0, layout.top.Max.y));
    EXPECT_EQ(layout.left.Max.y, layout.bottom.Min.y);
    EXPECT_EQ(layout.left.GetWidth(), 150.0F);
    EXPECT_EQ(layout.right.Max.x, kDisplay.x);
    EXPECT_EQ(layout.right.GetWidth(), 150.0F);
    EXPECT_GT(layout.centre.Min.x, layout.left.Max.x) << "the resize handle lies between";
    EXPECT_LT(layout.centre.Max.x, layout.right.Min.x);
    EXPECT_EQ(layout.centre.Min.y, layout.top.Max.y);
    EXPECT_EQ(layout.centre.Max.y, layout.bottom.Min.y);
}

TEST(Panels, DraggingTheInnerEdgeResizesASidePanelWithinItsLimits) {
    struct Case {
        const char* name;
        bool left_side;
        float drag;
        float expected_width;
    };
    // Left: 150 + 60 = 210, and 150 − 100 = 50, clamped up to 96. Right: dragging its edge left by
    // 40 gives 190, and dragging right by 30 would give 120, clamped up to 150.
    const Case cases[] = {
        {"left panel widened", true, 60.0F, 210.0F},
        {"left panel narrowed to its minimum", true, -100.0F, 96.0F},
        {"right panel widened by dragging left", false, -40.0F, 190.0F},
        {"right panel kept at its minimum", false, 30.0F, 150.0F},
    };
    for (const Case& c : cases) {
        FrameDriver driver(kDisplay);
        Layout layout;
        auto draw = [&] { layout.draw(driver.ctx().screen()); };
        driver.frames(2, draw);
        const ImRect panel = c.left_side ? layout.left : layout.right;
        // The grab point lies 3 points outside the panel on its inner side, on the resize handle
        // between the panel and the centre.
        const float edge = c.left_side ? panel.Max.x + 3.0F : panel.Min.x - 3.0F;
        const ImVec2 from(edge, panel.GetCenter().y);
        // After the drag, one more frame lets the layout show the width the drag left behind.
        driver.drag(from, ImVec2(from.x + c.drag, from.y), 4, draw);
        driver.frame(draw);
        EXPECT_FLOAT_EQ((c.left_side ? layout.left : layout.right).GetWidth(), c.expected_width) << c.name;
    }
}

// Width = content + padding on both sides: 300 + 2·padding at first. Dragging right by 100 is
// refused while the button is 300 wide; once it shrinks to 50, the same drag gives 200 +
// 2·padding, which is still above the 150 minimum.
TEST(Panels, ASidePanelThatFitsItsContentsWidensToThemAndNoFurther) {
    FrameDriver driver(kDisplay);
    float content = 300.0F;
    ImRect panel;
    auto draw = [&] {
        panel = show_panel(driver.ctx().screen(), "right",
                           {.edge = Edge::Right, .default_width = 150.0F, .min_width = 150.0F, .resizable = true,
                            .fit_contents = true},
                           [&] { ImGui::Button("wide", ImVec2(content, 0.0F)); });
    };
    driver.frames(2, draw);
    const float padding = 2.0F * ImGui::GetStyle().WindowPadding.x;
    EXPECT_FLOAT_EQ(panel.GetWidth(), 300.0F + padding);
    const ImVec2 edge(panel.Min.x - 3.0F, panel.GetCenter().y);
    driver.drag(edge, ImVec2(edge.x + 100.0F, edge.y), 4, draw);
    driver.frame(draw);
    EXPECT_FLOAT_EQ(panel.GetWidth(), 300.0F + padding) << "not narrower than its contents";
    content = 50.0F;
    // The old grab point still works, because the previous drag left the panel where it was.
    driver.drag(edge, ImVec2(edge.x + 100.0F, edge.y), 4, draw);
    driver.frame(draw);
    EXPECT_FLOAT_EQ(panel.GetWidth(), 300.0F + padding - 100.0F) << "narrower contents let it be made narrower";
}

TEST(Panels, ANestedRegionLaysOutPanelsInsideAWindow) {
    FrameDriver driver(kDisplay);
    ImRect bottom;
    ImRect centre;
    ImRect window;
    driver.frames(3, [&] {
        show_centered_window("Settings", ImVec2(600, 400), [&] {
            // The nested region covers the window's 600×400 content, and panels are claimed inside
            // it just as on the screen.
            PanelRegion region = PanelRegion::claim(ImVec2(600, 400));
            bottom = show_panel(region, "bottom", {.edge = Edge::Bottom}, [] { ImGui::Button("Done"); });
            centre = show_central_panel(region, "centre", [] {});
            // The window's rectangle is built from its position and the requested size.
            window = ImRect(ImGui::GetWindowPos(), ImVec2(ImGui::GetWindowPos().x + 600, ImGui::GetWindowPos().y + 400));
        });
    });
    EXPECT_EQ(centre.Max.y, bottom.Min.y);
    EXPECT_EQ(centre.GetWidth(), 600.0F);
    EXPECT_TRUE(window.Contains(centre.Min));
}

TEST(CenteredWindow, StaysCentredWhenTheUserDragsItsTitleBar) {
    FrameDriver driver(kDisplay);
    ImVec2 position;
    auto draw = [&] { show_centered_window("About", std::nullopt, [&] {
        ImGui::TextUnformatted("Kestrane");
        position = ImGui::GetWindowPos();
    }); };
    driver.frames(3, draw);
    const ImVec2 centred = position;
    EXPECT_GT(centred.x, 0.0F);
    // The drag starts 10 and 5 points in from the window's top-left corner, on the title bar.
    driver.drag(ImVec2(centred.x + 10, centred.y + 5), ImVec2(centred.x + 200, centred.y + 150), 5, draw);
    driver.frame(draw);
    EXPECT_EQ(position, centred);
}

}  // namespace
}  // namespace kst::gui
