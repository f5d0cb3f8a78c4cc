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
struct RectTransformer {
    ScreenRect image_screen_rect;
    float scale = 1.0F;  // screen points per image pixel

    // The ROI of the pixels under a screen rectangle, or nothing (with a
    // warning) when the rectangle is not inside the drawn image, edges
    // included. Position and size are truncated to whole pixels; the size
    // comes from the screen size, not from the converted corners.
    [[nodiscard]] std::optional<Region> to_image_frame(const ScreenRect& rect) const;
};

}  // namespace kst
