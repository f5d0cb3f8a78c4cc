#include "utils/rect_transformer.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::utils::rect_transformer";

// Saturates into the unsigned 32-bit range: negative values and NaN give 0,
// values beyond the range its largest value; fractions are cut off.
std::uint32_t to_pixels(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// How far apart two screen coordinates may lie and still stand for the same
// place: each was rounded to a 32-bit real when it was computed (`min + n *
// scale`), off by at most about its size times FLT_EPSILON. Four times that
// bound, a tiny fraction of a point at any screen size.
double rounding_margin(float a, float b) {
    return 4.0 * FLT_EPSILON * (std::abs(static_cast<double>(a)) + std::abs(static_cast<double>(b)));
}

// Pixels between two screen coordinates. A quotient within the rounding
// margin of a whole number is that number, so the screen position of a
// pixel edge gives back that edge instead of a value just below it.
double pixels_between(float from, float to, float scale) {
    const double quotient = (static_cast<double>(to) - static_cast<double>(from)) / static_cast<double>(scale);
    const double whole = std::round(quotient);
    return std::abs(quotient - whole) <= rounding_margin(from, to) / static_cast<double>(scale) ? whole : quotient;
}

// `start` moved by a signed number of pixels, kept inside the unsigned
// 32-bit range.
std::uint32_t moved_by(std::uint32_t start, double pixels) { return to_pixels(static_cast<double>(start) + pixels); }

// Within the range, give or take the rounding margin: the outline of a ROI
// that ends on the image's edge may end a rounding error beyond it.
// Comparisons with NaN are false, so a coordinate that is not a number fails
// the test.
bool within(float value, float lo, float hi) {
    const double v = value;
    return v >= lo - rounding_margin(lo, value) && v <= hi + rounding_margin(hi, value);
}

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
    return within(inner.min.x, outer.min.x, outer.max.x) && within(inner.max.x, outer.min.x, outer.max.x) &&
           within(inner.min.y, outer.min.y, outer.max.y) && within(inner.max.y, outer.min.y, outer.max.y);
}

}  // namespace

std::string to_log_text(const ScreenRect& rect) {
    return fmt::format("[[{:.1f} {:.1f}] - [{:.1f} {:.1f}]]", rect.min.x, rect.min.y, rect.max.x, rect.max.y);
}

ScreenRect RectTransformer::to_screen(const Region& region) const {
    const ScreenPoint min{image_screen_rect.min.x + static_cast<float>(region.x) * scale,
                          image_screen_rect.min.y + static_cast<float>(region.y) * scale};
    return {min, {min.x + static_cast<float>(region.width) * scale, min.y + static_cast<float>(region.height) * scale}};
}

std::optional<Region> RectTransformer::to_image_frame(const ScreenRect& rect) const {
    if (!on_image(rect)) return std::nullopt;
    const auto pixels = [this](float from, float to) { return to_pixels(pixels_between(from, to, scale)); };
    Region region;
    region.x = pixels(image_screen_rect.min.x, rect.min.x);
    region.y = pixels(image_screen_rect.min.y, rect.min.y);
    region.width = pixels(rect.min.x, rect.max.x);
    region.height = pixels(rect.min.y, rect.max.y);
    return region;
}

std::optional<Region> RectTransformer::dragged(const Region& start, ScreenPoint from, const ScreenRect& moved) const {
    if (!on_image(moved)) return std::nullopt;
    // Rounded, not cut off: a movement of a fraction of a pixel to the left
    // must not move the ROI by a whole pixel when the same movement to the
    // right does not.
    const auto step = [this](float a, float b) { return std::round(pixels_between(a, b, scale)); };
    Region region = start;
    region.x = moved_by(start.x, step(from.x, moved.min.x));
    region.y = moved_by(start.y, step(from.y, moved.min.y));
    return region;
}

bool RectTransformer::on_image(const ScreenRect& rect) const {
    if (contains(image_screen_rect, rect)) return true;
    log::warn(kTarget, "Rect {} is not contained in image_screen_rect {}. Dropping it.", to_log_text(rect),
              to_log_text(image_screen_rect));
    return false;
}

}  // namespace kst
