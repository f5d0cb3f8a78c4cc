// Band detection on a synthetic 4000 x 3000 gel (or the --input image): the
// whole roi_detection flow on both paths, every step of each path alone, and
// the model load, beside a memcpy of the grey image's bytes.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "image_processing/band_detection_model.h"
#include "image_processing/band_network_io.h"
#include "image_processing/embedded_model.h"
#include "models/image_data.h"
#include "models/settings.h"
#include "platform/image/decode.h"
#include "platform/image/otsu.h"
#include "platform/image/resize.h"
#include "platform/image/threshold.h"

namespace kst {
namespace {

constexpr std::uint32_t kLanes = 12;

// The image under test and a reference ROI on its leftmost band.
struct Subject {
    ImageData image;
    Region reference;
};

const Subject& subject() {
    static const Subject s = [] {
        Subject made;
        if (const auto& path = bench::input_path()) {
            auto decoded = decode_image_file(*path);
            if (!decoded) {
                std::fprintf(stderr, "cannot decode %s: %s\n", path->c_str(), decoded.error().message.c_str());
                std::exit(1);
            }
            made.image.processor.emplace(std::move(*decoded), true);
            const auto& g = made.image.processor->gray_image;
            // No band is known on an arbitrary image: take a box at the left
            // third of the height, as a user might draw one.
            made.reference.x = g.width / 20;
            made.reference.y = g.height / 3;
            made.reference.width = g.width / 20;
            made.reference.height = std::max<std::uint32_t>(1, g.height / 50);
        } else {
            made.image.processor.emplace(bench::synthetic_gel(kLanes, PixelLayout::Gray8), true);
            made.reference = bench::synthetic_band(kLanes, 0);
        }
        return made;
    }();
    return s;
}

const GrayImage& gray() { return subject().image.processor->gray_image; }
band_network::Size scaled() { return band_network::scaled_size(gray().width, gray().height); }

onnx::Session& session() {
    static onnx::Session s = [] {
        auto made = onnx::Session::create(embedded_band_detection_model(), band_detection_model::session_config());
        if (!made) {
            std::fprintf(stderr, "model load failed: %s\n", made.error().text().c_str());
            std::exit(1);
        }
        return std::move(*made);
    }();
    return s;
}

// The network's band mask at the scaled size, made once for the later steps.
const GrayImage& scaled_mask() {
    static const GrayImage mask = [] {
        auto input = band_network::input_tensor(resize_lanczos3(gray(), scaled().width, scaled().height));
        auto out = session().run_first_output(input, band_network::kInputShape);
        return *band_network::band_mask(out->floats(), out->dims(), scaled());
    }();
    return mask;
}

const GrayImage& full_binary() {
    static const GrayImage binary = threshold_binary(resize_lanczos3(scaled_mask(), gray().width, gray().height), 128);
    return binary;
}

void BM_Memcpy_GrayImage(benchmark::State& state) { bench::run_memcpy_baseline(state, gray().bytes().size()); }

void BM_Network_1_ResizeToInput(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos3(gray(), scaled().width, scaled().height));
}

void BM_Network_2_InputTensor(benchmark::State& state) {
    const GrayImage small = resize_lanczos3(gray(), scaled().width, scaled().height);
    for (auto _ : state) benchmark::DoNotOptimize(band_network::input_tensor(small));
}

void BM_Network_3_Inference4Threads(benchmark::State& state) {
    auto input = band_network::input_tensor(resize_lanczos3(gray(), scaled().width, scaled().height));
    for (auto _ : state) benchmark::DoNotOptimize(session().run_first_output(input, band_network::kInputShape));
}

void BM_Network_4_ScoresToMask(benchmark::State& state) {
    auto input = band_network::input_tensor(resize_lanczos3(gray(), scaled().width, scaled().height));
    const auto out = session().run_first_output(input, band_network::kInputShape);
    for (auto _ : state) benchmark::DoNotOptimize(band_network::band_mask(out->floats(), out->dims(), scaled()));
}

void BM_Network_5_ResizeBack(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos3(scaled_mask(), gray().width, gray().height));
}

void BM_Network_6_Threshold128(benchmark::State& state) {
    const GrayImage full = resize_lanczos3(scaled_mask(), gray().width, gray().height);
    for (auto _ : state) benchmark::DoNotOptimize(threshold_binary(full, 128));
}

void BM_Network_7_Outlines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ImageProcessor::extract_bands_from_binary(full_binary()));
}

void BM_Network_FindBandsAi(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(subject().image.processor->find_bands_ai(session()));
}

void BM_Threshold_1_Otsu(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(otsu_level(gray()));
}

void BM_Threshold_2_Binary(benchmark::State& state) {
    const std::uint8_t level = otsu_level(gray());
    for (auto _ : state) benchmark::DoNotOptimize(threshold_binary(gray(), level));
}

void BM_Threshold_3_Outlines(benchmark::State& state) {
    const GrayImage binary = threshold_binary(gray(), otsu_level(gray()));
    for (auto _ : state) benchmark::DoNotOptimize(ImageProcessor::extract_bands_from_binary(binary));
}

void run_roi_detection(benchmark::State& state, bool network) {
    if (network && !band_detection_model::try_load()) {
        state.SkipWithError("model load failed");
        return;
    }
    settings::set_feature_enabled(Feature::AiBandDetection, network);
    std::size_t regions = 0;
    for (auto _ : state) regions = subject().image.roi_detection(subject().reference).size();
    state.counters["regions"] = static_cast<double>(regions);
}

void BM_RoiDetection_Network(benchmark::State& state) { run_roi_detection(state, true); }
void BM_RoiDetection_Threshold(benchmark::State& state) { run_roi_detection(state, false); }

void BM_ModelLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto s = onnx::Session::create(embedded_band_detection_model(), band_detection_model::session_config());
        benchmark::DoNotOptimize(s);
    }
    state.counters["model_bytes"] = static_cast<double>(embedded_band_detection_model().size());
}

BENCHMARK(BM_Memcpy_GrayImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_1_ResizeToInput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_2_InputTensor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_3_Inference4Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Network_4_ScoresToMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_5_ResizeBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_6_Threshold128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_7_Outlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_FindBandsAi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Threshold_1_Otsu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_2_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_3_Outlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoiDetection_Network)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoiDetection_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kst
