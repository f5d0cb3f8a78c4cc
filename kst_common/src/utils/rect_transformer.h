#pragma once

#include <optional>
#include <string>

#include "models/region.h"

namespace kst {

// A point on the screen, in points.
struct ScreenPoint {
    float x = 0.0F;
    float y = 0.0F;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A rectangle on the screen by its minimum and maximum corners.
struct ScreenRect {
    ScreenPoint min;
    ScreenPoint max;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// [[10.0 20.0] - [30.0 50.0]]: both corners, one decimal each.
std::string to_log_text(const ScreenRect& rect);

// The mapping between the image view on the screen and the image's pixels
// for one frame: where the image is drawn and how many points one pixel
// takes. The image view sets it in every frame before any use.
//
// Screen coordinates are 32-bit reals, so the screen position of a pixel
// edge is rounded and may lie a little before the edge. The conversions
// back to pixels take a position that close to a pixel edge as that edge:
// every position and size drawn with to_screen converts back to itself.
struct RectTransformer {
    ScreenRect image_screen_rect;
    float scale = 1.0F;  // screen points per image pixel

    // Where a ROI is drawn: its top-left corner at its position from the
    // image's top-left, its size scaled.
    [[nodiscard]] ScreenRect to_screen(const Region& region) const;

    // The ROI of the pixels under a screen rectangle, or nothing (with a
    // warning) when the rectangle is not inside the drawn image, edges
    // included. Position and size are truncated to whole pixels; the size
    // comes from the screen size, not from the converted corners.
    [[nodiscard]] std::optional<Region> to_image_frame(const ScreenRect& rect) const;

    // A ROI being dragged: `start` is `roi` as it was when the drag began
    // (drawn with its top-left corner at `from`), `moved` its outline now.
    // The ROI moved by the outline's movement in whole pixels, rounded to
    // the nearest (halves away from zero), measured from the start, so that
    // small steps add up and an outline back at `from` puts it back where
    // it was. Nothing, with to_image_frame's warning, when `moved` is not
    // inside the drawn image.
    [[nodiscard]] std::optional<Region> dragged(const Region& start, ScreenPoint from, const ScreenRect& moved) const;

private:
    // Whether the rectangle lies inside the drawn image, edges included;
    // logs the warning when it does not.
    [[nodiscard]] bool on_image(const ScreenRect& rect) const;
};

}  // namespace kst
