/*
 * Renders synthetic gel and blot images with known band boxes for detection tests. Both build a
 * floating-point signal field and pass it to add_bands, which adds smooth bands and returns their
 * true boxes. small_gel adds noise and quantises to 8 bits, inverted unless the bands are light,
 * while dim_blot quantises to 16 bits. Fixed random seeds make every run give the same pixels.
 */
#include "support/synthetic_gel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "support/decoded_images.h"

namespace kst::test {

namespace {

constexpr std::uint32_t kW = SyntheticGel::kWidth, kH = SyntheticGel::kHeight;

// Adds `lanes` soft-edged bands of `amplitude` in one row (centre `row_y`,
// each lane `drift` pixels lower than the one before) to `signal` and
// returns their boxes.
std::vector<Region> add_bands(std::vector<double>& signal, int lanes, double band_h, double row_y, double drift,
                              double amplitude) {
    // The lanes share 520 pixels starting at x 40, and each band is 70% of its pitch wide; for
    // example, 4 lanes give a pitch of 130 and bands 91 wide.
    const double pitch = 520.0 / lanes, band_w = 0.7 * pitch;
    std::vector<Region> bands;
    for (int i = 0; i < lanes; ++i) {
        const double cx = 40.0 + (i + 0.5) * pitch, cy = row_y + drift * i;
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                const double u = (x - cx) / (band_w / 2), v = (y - cy) / (band_h / 2);
                // u and v are 1 at the band's half width and half height, where the term falls to
                // half the amplitude. The sixth and fourth powers give flat tops with steep sides.
                signal[std::size_t{y} * kW + x] += amplitude * std::exp(-std::log(2.0) * (std::pow(std::abs(u), 6) + std::pow(std::abs(v), 4)));
            }
        }
        // The box is the centre minus half the size, truncated to whole pixels.
        bands.push_back(roi(static_cast<std::uint32_t>(cx - band_w / 2), static_cast<std::uint32_t>(cy - band_h / 2),
                            static_cast<std::uint32_t>(band_w), static_cast<std::uint32_t>(band_h)));
    }
    return bands;
}

}  // namespace

SyntheticGel small_gel(int lanes, bool light_bands) {
    // The background is 0.08 and bands add 0.7. With dark bands the stored value is 1 - s, so the
    // background stores as about 235.
    std::vector<double> signal(std::size_t{kW} * kH, 0.08);
    SyntheticGel gel;
    gel.bands = add_bands(signal, lanes, 18.0, 180.0, 3.0, 0.7);
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.01);
    gel.pixels.resize(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double s = std::clamp(signal[i] + noise(rng), 0.0, 1.0);
        gel.pixels[i] = static_cast<std::uint8_t>(std::lround(255.0 * (light_bands ? s : 1.0 - s)));
    }
    return gel;
}

SyntheticBlot dim_blot(int lanes, double peak) {
    std::vector<double> levels(std::size_t{kW} * kH, 3.0);
    SyntheticBlot blot;
    blot.bands = add_bands(levels, lanes, 16.0, 200.0, -2.0, peak);
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.6);
    blot.samples.resize(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        blot.samples[i] = static_cast<std::uint16_t>(std::clamp(std::lround(257.0 * (levels[i] + noise(rng))), 0L, 65535L));
    return blot;
}

}  // namespace kst::test
