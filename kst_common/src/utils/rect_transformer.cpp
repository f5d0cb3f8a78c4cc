#include "utils/rect_transformer.h"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::utils::rect_transformer";

// Truncates toward zero into the unsigned 32-bit range: negative values and
// NaN give 0, values beyond the range its largest value.
std::uint32_t to_pixels(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// Comparisons with NaN are false, so a coordinate that is not a number
// fails the test.
bool within(float value, float lo, float hi) { return value >= lo && value <= hi; }

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
    return within(inner.min.x, outer.min.x, outer.max.x) && within(inner.max.x, outer.min.x, outer.max.x) &&
           within(inner.min.y, outer.min.y, outer.max.y) && within(inner.max.y, outer.min.y, outer.max.y);
}

}  // namespace

std::string to_log_text(const ScreenRect& rect) {
    return fmt::format("[[{:.1f} {:.1f}] - [{:.1f} {:.1f}]]", rect.min.x, rect.min.y, rect.max.x, rect.max.y);
}

std::optional<Region> RectTransformer::to_image_frame(const ScreenRect& rect) const {
    if (!contains(image_screen_rect, rect)) {
        log::warn(kTarget, "Rect {} is not contained in image_screen_rect {}. Dropping it.", to_log_text(rect),
                  to_log_text(image_screen_rect));
        return std::nullopt;
    }
    // The differences and quotients of 32-bit reals, as the screen gives them.
    const auto pixels = [this](float from, float to) { return to_pixels((to - from) / scale); };
    Region region;
    region.x = pixels(image_screen_rect.min.x, rect.min.x);
    region.y = pixels(image_screen_rect.min.y, rect.min.y);
    region.width = pixels(rect.min.x, rect.max.x);
    region.height = pixels(rect.min.y, rect.max.y);
    return region;
}

}  // namespace kst
