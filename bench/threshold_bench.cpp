// The threshold band finder on a large grey image: Otsu level, binary
// threshold and band outlines, each alone and together, beside one memcpy of
// the grey image. --input=PATH runs them on a decoded file instead of the
// synthetic gel.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "image_processing/image_processor.h"
#include "platform/image/decode.h"
#include "platform/image/gray_conversion.h"
#include "platform/image/otsu.h"
#include "platform/image/threshold.h"

namespace kst::bench {
namespace {

// An inverted 4000 x 3000 gel: 24 lanes of 6 bands (bright, blurred
// ellipses) on a dark, unevenly lit background with noise and dust.
GrayImage synthetic_gel() {
    constexpr std::uint32_t kWidth = 4000;
    constexpr std::uint32_t kHeight = 3000;
    std::vector<float> level(std::size_t{kWidth} * kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        // The background rises from 25 at the top-left corner to 50 at the bottom-right.
        for (std::uint32_t x = 0; x < kWidth; ++x) level[std::size_t{y} * kWidth + x] = 25.0f + 15.0f * x / kWidth + 10.0f * y / kHeight;
    }
    // A fixed seed makes the gel the same on every run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int lane = 0; lane < 24; ++lane) {
        // Lanes lie 150 pixels apart; with rx at most 55 and ry at most 22 the loops stay within x
        // 90 to 3770 and y 234 to 2526, inside the image.
        const float cx = 200.0f + lane * 150.0f + 10.0f * unit(rng);
        for (int band = 0; band < 6; ++band) {
            const float cy = 300.0f + band * 420.0f + 60.0f * unit(rng);
            const float rx = 45.0f + 10.0f * unit(rng);
            const float ry = 10.0f + 12.0f * unit(rng);
            const float peak = 80.0f + 140.0f * unit(rng);
            for (int y = static_cast<int>(cy - 3 * ry); y <= static_cast<int>(cy + 3 * ry); ++y) {
                for (int x = static_cast<int>(cx - 2 * rx); x <= static_cast<int>(cx + 2 * rx); ++x) {
                    const float u = (x - cx) / rx;
                    const float v = (y - cy) / ry;
                    const float d = u * u * u * u + v * v;  // flat-topped across the lane
                    // At u = 1 on the centre line d = 1, giving e^-1 ≈ 0.37 of the peak; where
                    // neighbouring bands' drawn areas overlap their levels add.
                    level[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] += peak * std::exp(-d);
                }
            }
        }
    }
    std::normal_distribution<float> noise(0.0f, 6.0f);
    std::vector<std::uint8_t> bytes(level.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Roughly one pixel in 5,000 gets 150 more as dust; clamping to 0..255 before the cast
        // keeps the byte conversion in range.
        const float dust = rng() % 5000 == 0 ? 150.0f : 0.0f;
        bytes[i] = static_cast<std::uint8_t>(std::clamp(level[i] + noise(rng) + dust, 0.0f, 255.0f));
    }
    return GrayImage::make(kWidth, kHeight, std::move(bytes));
}

const GrayImage& grey() {
    // Built once on first use; a file given with --input that fails to decode leaves an empty
    // image, which have_image then reports.
    static const GrayImage image = [] {
        if (!input_path()) return synthetic_gel();
        auto decoded = decode_image_file(*input_path());
        return decoded ? to_gray8(*decoded, true) : GrayImage{};
    }();
    return image;
}

// Every benchmark except the memcpy baseline calls this first and returns when it is false.
bool have_image(benchmark::State& state) {
    if (grey().bytes().empty()) state.SkipWithError("the input image could not be decoded");
    return !grey().bytes().empty();
}

const GrayImage& binary() {
    // Cached so BM_ExtractBandsFromBinary times the outline extraction alone; it is reached only
    // after have_image has passed.
    static const GrayImage image = threshold_binary(grey(), otsu_level(grey()));
    return image;
}

// Copies as many bytes as the grey image holds: 12,000,000 for the synthetic gel.
void BM_GreyMemcpy(benchmark::State& state) { run_memcpy_baseline(state, grey().bytes().size()); }

void BM_OtsuLevel(benchmark::State& state) {
    if (!have_image(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(otsu_level(grey()));
    // Computed once after the loop, outside the measured time.
    state.counters["level"] = otsu_level(grey());
}

void BM_ThresholdBinary(benchmark::State& state) {
    if (!have_image(state)) return;
    // The level is found once, so only the thresholding is timed.
    const std::uint8_t level = otsu_level(grey());
    for (auto _ : state) benchmark::DoNotOptimize(threshold_binary(grey(), level));
}

void BM_ExtractBandsFromBinary(benchmark::State& state) {
    if (!have_image(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(ImageProcessor::extract_bands_from_binary(binary()));
    // The outline count is taken once after the timed loop.
    state.counters["outlines"] = static_cast<double>(ImageProcessor::extract_bands_from_binary(binary()).size());
}

void BM_ThresholdPathTotal(benchmark::State& state) {
    if (!have_image(state)) return;
    for (auto _ : state) {
        // All three steps run each iteration, with a new binary image every time, to compare with
        // the sum of the separate benchmarks.
        const GrayImage bin = threshold_binary(grey(), otsu_level(grey()));
        benchmark::DoNotOptimize(ImageProcessor::extract_bands_from_binary(bin));
    }
}

BENCHMARK(BM_GreyMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OtsuLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThresholdBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractBandsFromBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThresholdPathTotal)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kst::bench
