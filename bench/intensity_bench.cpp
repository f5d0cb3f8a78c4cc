// Measuring every lane of a 4000 x 3000 image with each background method,
// beside one memcpy of the grey image.
#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "models/image_data.h"
#include "platform/image/decode.h"

namespace kst {
namespace {

// The synthetic gel's size; with --input the ROIs follow the decoded image's own width and height
// instead, while the memcpy baseline keeps this size.
constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr std::uint32_t kLanes = 24;
constexpr std::uint32_t kRoiWidth = 200;
constexpr std::uint32_t kRoiHeight = 60;

// A synthetic gel: noisy background with a dark band in every lane.
DecodedImage synthetic_gel() {
    // One byte per pixel, 12,000,000 in all; seed 3 gives the same background of 200 to 240 on
    // every run.
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(0, 40);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(200 + noise(rng));
    // Rows 1500 to 1549 are set to 40; the ROIs start at row 1500 (half of 3000) and are 60 rows
    // high, so each holds these 50 dark rows and 10 rows of background.
    for (std::uint32_t y = 1500; y < 1550; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            if (x % 165 < 180) pixels[std::size_t{y} * kWidth + x] = 40;
        }
    }
    return DecodedImage::make(PixelLayout::Gray8, kWidth, kHeight, std::move(pixels));
}

// The image given with --input, else the synthetic gel; 24 lanes of 200 x 60
// ROIs spread across its width.
std::optional<ImageData> bench_image(BackgroundDetectionMethod method) {
    // Made once: the benchmark function runs several times.
    static const std::optional<DecodedImage> decoded = []() -> std::optional<DecodedImage> {
        // A file that fails to decode is cached as nullopt, so every later call also returns
        // nullopt.
        if (const auto& input = bench::input_path()) {
            auto read = decode_image_file(*input);
            return read ? std::optional(std::move(*read)) : std::nullopt;
        }
        return synthetic_gel();
    }();
    if (!decoded) return std::nullopt;
    ImageData image;
    image.processor.emplace(*decoded, true);
    const GrayImage& gray = image.processor->gray_image;
    // For width 4000, (4000 - 200) / 23 = 165, so the last ROI starts at 23 * 165 = 3795 and ends
    // at 3995, inside the image; at a width of 200 or less the step is 0 and all ROIs sit at x =
    // 0.
    const std::uint32_t step = gray.width > kRoiWidth ? (gray.width - kRoiWidth) / (kLanes - 1) : 0;
    for (std::uint32_t i = 0; i < kLanes; ++i) {
        Lane lane;
        lane.settings.background_detection_method = method;
        Region roi;
        roi.x = i * step;
        roi.y = gray.height / 2;
        roi.width = kRoiWidth;
        roi.height = kRoiHeight;
        lane.roi = roi;
        image.lanes.push_back(lane);
    }
    return image;
}

void BM_CalcIntensities(benchmark::State& state) {
    // The benchmark argument is the background method's enum value, as registered below.
    auto image = bench_image(static_cast<BackgroundDetectionMethod>(state.range(0)));
    if (!image) {
        state.SkipWithError("the --input image could not be decoded");
        return;
    }
    for (auto _ : state) {
        // The same lanes are measured again each iteration; ClobberMemory keeps the stored results
        // from being optimised away.
        image->calc_intensities();
        benchmark::DoNotOptimize(image->lanes.data());
        benchmark::ClobberMemory();
    }
    // 24 * 200 * 60 = 288,000 pixels, counted from the constants whatever the input image.
    state.counters["roi_pixels"] = double{kLanes} * kRoiWidth * kRoiHeight;
}

void BM_CalcIntensitiesBaselineMemcpyGray(benchmark::State& state) {
    bench::run_memcpy_baseline(state, std::size_t{kWidth} * kHeight);
}

BENCHMARK(BM_CalcIntensitiesBaselineMemcpyGray)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalcIntensities)
    ->ArgName("method")
    ->Arg(static_cast<int>(BackgroundDetectionMethod::None))
    ->Arg(static_cast<int>(BackgroundDetectionMethod::AutoOtsuImage))
    ->Arg(static_cast<int>(BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kst
