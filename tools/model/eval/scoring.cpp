/*
 * Scores found regions against true band boxes, all with inclusive pixel bounds. iou gives the
 * overlap ratio. iou_key and centre_key turn each found/true pair into either a sort key or
 * nullopt for the greedy match in the header. truth_pixels first records which box owns each
 * pixel, then draws only the owned pixels whose 3x3 neighbourhood holds no other owner.
 */
#include "scoring.h"

#include <cmath>

namespace kst::eval {

// Bounds are inclusive, hence the +1: {0,0,9,9} and {5,0,14,9} overlap 5 x 10 = 50 pixels of a
// 150-pixel union, giving 1/3.
double iou(const Box& a, const Box& b) {
    const std::int64_t ix = std::min(a.x1, b.x1) - std::max(a.x0, b.x0) + 1;
    const std::int64_t iy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0) + 1;
    if (ix <= 0 || iy <= 0) return 0.0;
    const double inter = static_cast<double>(ix) * static_cast<double>(iy);
    const auto area = [](const Box& c) { return static_cast<double>(c.x1 - c.x0 + 1) * static_cast<double>(c.y1 - c.y0 + 1); };
    return inter / (area(a) + area(b) - inter);
}

std::optional<double> iou_key(const Box& found, const Box& truth) {
    const double v = iou(found, truth);
    // Negated so that the highest IoU sorts first; an IoU of exactly 0.5 still matches.
    return v >= 0.5 ? std::optional(-v) : std::nullopt;
}

std::optional<double> centre_key(const Box& found, const Box& truth) {
    const double cx = 0.5 * double(found.x0 + found.x1), cy = 0.5 * double(found.y0 + found.y1);
    if (cx < double(truth.x0) || cx > double(truth.x1) || cy < double(truth.y0) || cy > double(truth.y1))
        return std::nullopt;
    // The key is the distance between the two centres; a centre lying on the true box's edge still
    // counts as inside.
    return std::hypot(cx - 0.5 * double(truth.x0 + truth.x1), cy - 0.5 * double(truth.y0 + truth.y1));
}

std::vector<std::uint8_t> truth_pixels(std::uint32_t width, std::uint32_t height, const std::vector<Box>& boxes) {
    const std::int64_t w = width, h = height;
    std::vector<std::int32_t> owner(std::size_t(w * h), 0);  // 0 no box, k + 1 box k alone, -1 several
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const Box& b = boxes[k];
        // Each box is clipped to the picture, so a box partly or wholly outside draws only the
        // part that falls inside.
        for (std::int64_t y = std::max<std::int64_t>(0, b.y0); y <= std::min(b.y1, h - 1); ++y)
            for (std::int64_t x = std::max<std::int64_t>(0, b.x0); x <= std::min(b.x1, w - 1); ++x) {
                std::int32_t& o = owner[std::size_t(y * w + x)];
                // A second box landing on an owned pixel marks it -1, and it stays -1 for any
                // further box.
                o = o == 0 ? std::int32_t(k + 1) : -1;
            }
    }
    // True when any pixel in the 3x3 block around (x, y), clipped to the picture and including the
    // pixel itself, belongs to another box or to several.
    const auto touches_other = [&](std::int64_t x, std::int64_t y, std::int32_t own) {
        for (std::int64_t ny = std::max<std::int64_t>(0, y - 1); ny <= std::min(y + 1, h - 1); ++ny)
            for (std::int64_t nx = std::max<std::int64_t>(0, x - 1); nx <= std::min(x + 1, w - 1); ++nx)
                if (const std::int32_t n = owner[std::size_t(ny * w + nx)]; n != 0 && n != own) return true;
        return false;
    };
    std::vector<std::uint8_t> px(std::size_t(w * h), 0);
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            if (const std::int32_t o = owner[std::size_t(y * w + x)]; o > 0 && !touches_other(x, y, o))
                px[std::size_t(y * w + x)] = 255;
    return px;
}

}  // namespace kst::eval
