#include "support/synthetic_gel.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "support/decoded_images.h"

namespace kst::test {

SyntheticGel small_gel(int lanes, bool light_bands) {
    constexpr std::uint32_t kW = SyntheticGel::kWidth, kH = SyntheticGel::kHeight;
    const double pitch = 520.0 / lanes, band_w = 0.7 * pitch, band_h = 18.0, row_y = 180.0;
    std::vector<double> signal(std::size_t{kW} * kH, 0.08);
    SyntheticGel gel;
    for (int i = 0; i < lanes; ++i) {
        const double cx = 40.0 + (i + 0.5) * pitch, cy = row_y + 3.0 * i;
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                const double u = (x - cx) / (band_w / 2), v = (y - cy) / (band_h / 2);
                signal[std::size_t{y} * kW + x] += 0.7 * std::exp(-std::log(2.0) * (std::pow(std::abs(u), 6) + std::pow(std::abs(v), 4)));
            }
        }
        gel.bands.push_back(roi(static_cast<std::uint32_t>(cx - band_w / 2), static_cast<std::uint32_t>(cy - band_h / 2),
                                static_cast<std::uint32_t>(band_w), static_cast<std::uint32_t>(band_h)));
    }
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.01);
    gel.pixels.resize(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double s = std::clamp(signal[i] + noise(rng), 0.0, 1.0);
        gel.pixels[i] = static_cast<std::uint8_t>(std::lround(255.0 * (light_bands ? s : 1.0 - s)));
    }
    return gel;
}

}  // namespace kst::test
