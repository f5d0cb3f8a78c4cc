#include "models/region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::models::region";
constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

void append_row_span(std::vector<std::uint8_t>& out, const GrayImage& image, std::uint64_t row,
                     std::uint64_t x_begin, std::uint64_t x_end) {
    const auto span = image.row(static_cast<std::uint32_t>(row)).subspan(x_begin, x_end - x_begin);
    out.insert(out.end(), span.begin(), span.end());
}

void append_column_span(std::vector<std::uint8_t>& out, const GrayImage& image, std::uint64_t column,
                        std::uint64_t y_begin, std::uint64_t y_end) {
    for (std::uint64_t row = y_begin; row < y_end; ++row) {
        out.push_back(image.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)));
    }
}

// The bands i (first..last, empty when first > last) of a ROI edge whose row
// or column lies inside the image's 0..limit.
struct BandRange {
    std::uint64_t first = 1;
    std::uint64_t last = 0;
};

// Bands start - i before the ROI's first row or column.
BandRange bands_before(std::uint64_t start, std::uint64_t thickness, std::uint64_t limit) {
    return {start >= limit ? start - limit + 1 : 1, std::min(thickness, start)};
}

// Bands end + i - 1 after the ROI's last row or column.
BandRange bands_after(std::uint64_t end, std::uint64_t thickness, std::uint64_t limit) {
    return {1, end < limit ? std::min(thickness, limit - end) : 0};
}

// Sums p and min(p, threshold) over the rows of a ROI. The plain loop is
// not vectorised at the build's -O2, so 16 pixels at a time go through GCC
// vector types: each 16-bit lane adds two bytes per step (at most 510), so
// 128 steps fit before the lanes are emptied into the 64-bit totals.
class RoiSums {
public:
    explicit RoiSums(std::uint8_t threshold) : threshold_(threshold) {}

    void add_row(std::span<const std::uint8_t> pixels) {
        const U8x16 threshold = U8x16{} + threshold_;
        const std::uint8_t* p = pixels.data();
        std::size_t i = 0;
        while (pixels.size() - i >= 16) {
            if (pending_ == kMaxPending) flush();
            const std::size_t steps = std::min((pixels.size() - i) / 16, kMaxPending - pending_);
            U16x8 raw = raw_lanes_;
            U16x8 background = background_lanes_;
            for (std::size_t s = 0; s < steps; ++s, i += 16) {
                U8x16 v;
                std::memcpy(&v, p + i, sizeof v);
                const auto pairs = reinterpret_cast<U16x8>(v);
                const auto clipped = reinterpret_cast<U16x8>(v < threshold ? v : threshold);
                raw += (pairs & 0xFF) + (pairs >> 8);
                background += (clipped & 0xFF) + (clipped >> 8);
            }
            raw_lanes_ = raw;
            background_lanes_ = background;
            pending_ += steps;
        }
        for (; i < pixels.size(); ++i) {
            raw_ += p[i];
            background_ += std::min(p[i], threshold_);
        }
    }

    // The totals: raw first, background second.
    std::pair<std::uint64_t, std::uint64_t> totals() {
        flush();
        return {raw_, background_};
    }

private:
    using U8x16 = std::uint8_t __attribute__((vector_size(16)));
    using U16x8 = std::uint16_t __attribute__((vector_size(16)));
    static constexpr std::size_t kMaxPending = 128;

    void flush() {
        for (int k = 0; k < 8; ++k) {
            raw_ += raw_lanes_[k];
            background_ += background_lanes_[k];
        }
        raw_lanes_ = U16x8{};
        background_lanes_ = U16x8{};
        pending_ = 0;
    }

    std::uint8_t threshold_;
    U16x8 raw_lanes_{};
    U16x8 background_lanes_{};
    std::size_t pending_ = 0;  // steps added into the lanes since the last flush
    std::uint64_t raw_ = 0;
    std::uint64_t background_ = 0;
};

// The 32-bit fields of an intensity cannot hold a larger sum; it stops at the
// largest value instead of wrapping to a small, plausible-looking number.
std::uint32_t saturate(std::uint64_t value, std::string_view field, const Region& region) {
    if (value <= kU32Max) return static_cast<std::uint32_t>(value);
    log::warn(kTarget, "{} {} of ROI {} exceeds the 32-bit range; stored as {}", field, value, region.id.to_string(),
              kU32Max);
    return static_cast<std::uint32_t>(kU32Max);
}

}  // namespace

SurroundingPixels Region::get_surrounding_pixels(const GrayImage& image, std::uint32_t thickness) const {
    SurroundingPixels out;
    const std::uint64_t x_end = std::uint64_t{x} + width;
    const std::uint64_t y_end = std::uint64_t{y} + height;
    // The ROI's own columns and rows that lie inside the image.
    const std::uint64_t cols_end = std::min(x_end, std::uint64_t{image.width});
    const std::uint64_t rows_end = std::min(y_end, std::uint64_t{image.height});

    if (width > 0 && x < cols_end) {
        const BandRange above = bands_before(y, thickness, image.height);
        const BandRange below = bands_after(y_end, thickness, image.height);
        for (std::uint64_t i = above.first; i <= above.last; ++i) append_row_span(out.top, image, y - i, x, cols_end);
        for (std::uint64_t i = below.first; i <= below.last; ++i) {
            append_row_span(out.bottom, image, y_end + i - 1, x, cols_end);
        }
    }
    if (height > 0 && y < rows_end) {
        const BandRange left = bands_before(x, thickness, image.width);
        const BandRange right = bands_after(x_end, thickness, image.width);
        for (std::uint64_t j = left.first; j <= left.last; ++j) append_column_span(out.left, image, x - j, y, rows_end);
        for (std::uint64_t j = right.first; j <= right.last; ++j) {
            append_column_span(out.right, image, x_end + j - 1, y, rows_end);
        }
    }
    return out;
}

Intensity Region::calc_intensity(const GrayImage& image, std::uint8_t threshold) {
    // Clip the rectangle to the image once; the rows are then plain spans.
    const std::uint64_t x_end = std::min(std::uint64_t{x} + width, std::uint64_t{image.width});
    const std::uint64_t y_end = std::min(std::uint64_t{y} + height, std::uint64_t{image.height});
    RoiSums sums(threshold);
    if (x < x_end) {
        for (std::uint64_t row = y; row < y_end; ++row) {
            sums.add_row(image.row(static_cast<std::uint32_t>(row)).subspan(x, x_end - x));
        }
    }
    const auto [raw, background] = sums.totals();
    Intensity fresh;
    fresh.raw_summed = saturate(raw, "raw_summed", *this);
    fresh.background = saturate(background, "background", *this);
    // The whole ROI's area, also where it reaches past the image.
    fresh.pixel_count = saturate(std::uint64_t{width} * height, "pixel_count", *this);
    intensity = fresh;
    return fresh;
}

std::string to_log_text(const Region& r) {
    std::string out = fmt::format("Region {{ id: {}, x: {}, y: {}, width: {}, height: {}, intensity: ",
                                  r.id.to_string(), r.x, r.y, r.width, r.height);
    if (r.intensity) {
        out += "Some(";
        out += to_log_text(*r.intensity);
        out += ')';
    } else {
        out += "None";
    }
    out += " }";
    return out;
}

namespace {

std::uint32_t round_to_u32(double v) {
    const double r = std::round(v);  // halves away from zero
    if (!(r > 0.0)) return 0;
    if (r >= static_cast<double>(kU32Max)) return static_cast<std::uint32_t>(kU32Max);
    return static_cast<std::uint32_t>(r);
}

// The regions that fill the gap between `prev` and `cur`, each `w` x `h`.
void fill_gap(const Region& prev, const Region& cur, std::uint32_t w, std::uint32_t h, std::vector<Region>& out) {
    const std::int64_t prev_end = std::int64_t{prev.x} + prev.width;
    const std::int64_t gap = std::max<std::int64_t>(0, std::int64_t{cur.x} - prev_end);
    if (gap < w) return;
    const std::int64_t count = gap / w;
    const std::int64_t spacing = (gap % w) / (count + 1);
    const std::int64_t step = w + spacing;
    const std::int64_t start = prev_end + spacing;
    const double dy = (static_cast<double>(cur.y) - static_cast<double>(prev.y)) / static_cast<double>(count + 1);
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t a = start + k * step;
        const std::int64_t centre = (a + (a + step)) / 2;
        Region r;
        r.x = static_cast<std::uint32_t>(std::clamp<std::int64_t>(centre - w / 2, 0, kU32Max));
        r.y = round_to_u32(static_cast<double>(prev.y) + static_cast<double>(k + 1) * dy);
        r.width = w;
        r.height = h;
        out.push_back(r);
    }
}

}  // namespace

void Region::interpolate(std::vector<Region>& regions) {
    log::debug(kTarget, "Backfilling missing ROIs");
    if (regions.size() <= 1) return;
    const std::uint32_t w = regions.front().width;
    const std::uint32_t h = regions.front().height;
    if (w == 0) return;  // nothing fits a gap, and the step would be 0
    const std::size_t n = regions.size();
    std::vector<Region> added;
    for (std::size_t i = 1; i < n; ++i) fill_gap(regions[i - 1], regions[i], w, h, added);
    regions.insert(regions.end(), added.begin(), added.end());
    std::ranges::stable_sort(regions, {}, &Region::x);
}

}  // namespace kst
