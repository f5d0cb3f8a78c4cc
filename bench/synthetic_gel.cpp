/*
 * Draws the synthetic gel the benchmarks share, and the rectangle of one of its bands from the
 * same geometry so the two agree. The gel starts as a signal map: a faint left-to-right gradient
 * plus one flat-topped band per lane in each of three rows; noise is then added and the map stored
 * inverted, so bands come out dark, as 8- or 16-bit grey.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench_support.h"

namespace kst::bench {
namespace {

constexpr float kFirstX = 200.0F, kSpan = 3400.0F, kBandHeight = 60.0F;
constexpr float kRows[] = {800.0F, 1500.0F, 2200.0F};

// For 24 lanes, 3400 / 24 ≈ 141.7 pixels, so lane centres run from x ≈ 270.8 to ≈ 3529.2.
float pitch(std::uint32_t lanes) { return kSpan / static_cast<float>(lanes); }
// Each lane's bands lie a little lower than the previous lane's, 96 pixels
// over the whole gel: within the height band detection searches.
float drift(std::uint32_t lanes) { return 96.0F / static_cast<float>(lanes); }

}  // namespace

DecodedImage synthetic_gel(std::uint32_t lanes, PixelLayout layout) {
    constexpr std::uint32_t kW = kGelWidth, kH = kGelHeight;
    std::vector<float> signal(std::size_t{kW} * kH);
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) signal[std::size_t{y} * kW + x] = 0.1F + 0.05F * x / kW;
    const float bw = 0.7F * pitch(lanes), bh = kBandHeight;
    for (std::uint32_t lane = 0; lane < lanes; ++lane) {
        for (const float row : kRows) {
            const float cx = kFirstX + (lane + 0.5F) * pitch(lanes), cy = row + drift(lanes) * lane;
            for (auto y = static_cast<std::uint32_t>(cy - 2 * bh); y < cy + 2 * bh; ++y) {
                for (auto x = static_cast<std::uint32_t>(cx - bw); x < cx + bw; ++x) {
                    // u and v are 1 at half the band's width and height, where exp(-0.69) ≈ 0.5
                    // gives half the 0.6 peak; the loops reach u = ±2 and v = ±4 to draw the
                    // fading edges.
                    const float u = (x - cx) / (bw / 2), v = (y - cy) / (bh / 2);
                    signal[std::size_t{y} * kW + x] += 0.6F * std::exp(-0.69F * (std::pow(u * u, 3.0F) + v * v * v * v));
                }
            }
        }
    }
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0F, 0.01F);
    const auto stored = [&](std::size_t i, float full) {
        // A background of 0.1 becomes 0.9 * 65535 ≈ 58982 and a band centre near 0.7 about 19660;
        // one generator drawn in pixel order gives each layout the same output every run.
        return std::lround(full * (1.0F - std::clamp(signal[i] + noise(rng), 0.0F, 1.0F)));
    };
    if (layout == PixelLayout::Gray16) {
        std::vector<std::uint16_t> samples(signal.size());
        for (std::size_t i = 0; i < signal.size(); ++i) samples[i] = static_cast<std::uint16_t>(stored(i, 65535.0F));
        return DecodedImage::make(PixelLayout::Gray16, kW, kH, std::move(samples));
    }
    std::vector<std::uint8_t> samples(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) samples[i] = static_cast<std::uint8_t>(stored(i, 255.0F));
    return DecodedImage::make(PixelLayout::Gray8, kW, kH, std::move(samples));
}

Region synthetic_band(std::uint32_t lanes, std::uint32_t lane) {
    const float bw = 0.7F * pitch(lanes);
    const float cx = kFirstX + (lane + 0.5F) * pitch(lanes), cy = kRows[1] + drift(lanes) * lane;
    Region band;
    // The middle row's band between its half-height points: for lane 0 of 24, cx ≈ 270.8 and bw ≈
    // 99.2 give x 221, width 99, y 1470, height 60.
    band.x = static_cast<std::uint32_t>(cx - 0.5F * bw);
    band.y = static_cast<std::uint32_t>(cy - 0.5F * kBandHeight);
    band.width = static_cast<std::uint32_t>(bw);
    band.height = static_cast<std::uint32_t>(kBandHeight);
    return band;
}

}  // namespace kst::bench
