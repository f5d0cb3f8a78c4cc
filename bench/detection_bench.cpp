// Band detection on the synthetic gel at 4000 x 3000 and at 1092 x 736
// pixels (or on the --input image): find_bands_ai end to end and step by step (resize
// down, input tensor, inference, scores to mask, resize back, threshold,
// outlines), the whole roi_detection flow on both paths, and the model load,
// beside one memcpy of the 4000 x 3000 grey image's bytes. With
// --baseline-model=PATH the network steps also run another model file (an
// earlier embedded model) in the same run, for a ratio between the two.
//
// Every set-up (sessions, first inference, intermediate images) happens
// before the timed loops.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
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

// Argument 0 of the image benchmarks: the large camera image (the shared
// 4000 x 3000 synthetic gel) or the same gel at 1092 x 736.
constexpr std::uint32_t kLanes = 12;
constexpr std::uint32_t kSmallWidth = 1092, kSmallHeight = 736;

// The image under test and a reference ROI on its leftmost band.
struct Subject {
    ImageData image;
    Region reference;
};

// The synthetic gel as stored in 8 bits, read inverted as the program does,
// at its own size or scaled down to the small size (the reference scaled
// with it).
Subject synthetic_gel(bool small) {
    DecodedImage gel = bench::synthetic_gel(kLanes, PixelLayout::Gray8);
    Region reference = bench::synthetic_band(kLanes, 0);
    if (small) {
        const auto samples = gel.view<std::uint8_t>();
        const GrayImage stored = GrayImage::make(gel.width, gel.height, std::vector<std::uint8_t>(samples.begin(), samples.end()));
        const GrayImage scaled = resize_lanczos3(stored, kSmallWidth, kSmallHeight);
        gel = DecodedImage::make(PixelLayout::Gray8, kSmallWidth, kSmallHeight, std::vector<std::uint8_t>(scaled.bytes().begin(), scaled.bytes().end()));
        const double sx = double(kSmallWidth) / bench::kGelWidth, sy = double(kSmallHeight) / bench::kGelHeight;
        reference.x = static_cast<std::uint32_t>(reference.x * sx);
        reference.y = static_cast<std::uint32_t>(reference.y * sy);
        reference.width = static_cast<std::uint32_t>(reference.width * sx);
        reference.height = static_cast<std::uint32_t>(reference.height * sy);
    }
    Subject made;
    made.image.processor.emplace(std::move(gel), true);
    made.reference = reference;
    return made;
}

// The --input image with a box at the left third of its height, as a user
// might draw one (no band is known on an arbitrary image).
Subject input_image(const std::filesystem::path& path) {
    auto decoded = decode_image_file(path);
    if (!decoded) {
        std::fprintf(stderr, "cannot decode %s: %s\n", path.c_str(), decoded.error().message.c_str());
        std::exit(1);
    }
    Subject made;
    made.image.processor.emplace(std::move(*decoded), true);
    const auto& g = made.image.processor->gray_image;
    made.reference.x = g.width / 20;
    made.reference.y = g.height / 3;
    made.reference.width = g.width / 20;
    made.reference.height = std::max<std::uint32_t>(1, g.height / 50);
    return made;
}

const Subject& subject(std::int64_t size_index) {
    static const Subject large = bench::input_path() ? input_image(*bench::input_path()) : synthetic_gel(false);
    static const Subject small = synthetic_gel(true);
    return size_index == 0 ? large : small;
}

const GrayImage& gray(std::int64_t size_index) { return subject(size_index).image.processor->gray_image; }
band_network::Size scaled(std::int64_t size_index) {
    return band_network::scaled_size(gray(size_index).width, gray(size_index).height);
}

onnx::Session make_session(std::span<const std::byte> model, const char* what) {
    auto made = onnx::Session::create(model, band_detection_model::session_config());
    if (!made) {
        std::fprintf(stderr, "%s: model load failed: %s\n", what, made.error().text().c_str());
        std::exit(1);
    }
    return std::move(*made);
}

// Argument 1 of the network benchmarks: 0 the embedded model, 1 the
// --baseline-model file. Null when that file was not given.
onnx::Session* session(std::int64_t model_index) {
    static onnx::Session embedded = make_session(embedded_band_detection_model(), "embedded model");
    static std::optional<onnx::Session> baseline = []() -> std::optional<onnx::Session> {
        const auto& path = bench::baseline_model_path();
        if (!path) return std::nullopt;
        std::ifstream in(*path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return make_session(std::as_bytes(std::span(bytes)), path->c_str());
    }();
    if (model_index == 0) return &embedded;
    return baseline ? &*baseline : nullptr;
}

// The session of the benchmark's model, warmed up with one run; null (and
// the benchmark skipped) without a baseline model.
onnx::Session* warm_session(benchmark::State& state) {
    onnx::Session* s = session(state.range(1));
    if (s == nullptr) {
        state.SkipWithError("no --baseline-model given");
        return nullptr;
    }
    std::vector<float> zeros(std::size_t{band_network::kInputSide} * band_network::kInputSide, 0.0F);
    if (!s->run_first_output(zeros, band_network::kInputShape)) {
        state.SkipWithError("inference failed");
        return nullptr;
    }
    return s;
}

GrayImage resized_down(std::int64_t size_index) {
    return resize_lanczos3(gray(size_index), scaled(size_index).width, scaled(size_index).height);
}

// The band mask at the scaled size from one run of the model.
GrayImage scaled_mask(onnx::Session& s, std::int64_t size_index) {
    auto input = band_network::input_tensor(resized_down(size_index));
    auto out = s.run_first_output(input, band_network::kInputShape);
    return *band_network::band_mask(out->floats(), out->dims(), scaled(size_index));
}

void label(benchmark::State& state) {
    const GrayImage& g = gray(state.range(0));
    state.SetLabel(std::to_string(g.width) + "x" + std::to_string(g.height));
}

void BM_Memcpy_GrayImage(benchmark::State& state) { bench::run_memcpy_baseline(state, gray(0).bytes().size()); }

void BM_FindBandsAi(benchmark::State& state) {
    onnx::Session* s = warm_session(state);
    if (s == nullptr) return;
    const ImageProcessor& processor = *subject(state.range(0)).image.processor;
    std::size_t outlines = 0;
    for (auto _ : state) outlines = processor.find_bands_ai(*s).size();
    state.counters["outlines"] = static_cast<double>(outlines);
    label(state);
}

void BM_Network_1_ResizeDown(benchmark::State& state) {
    const std::int64_t i = state.range(0);
    for (auto _ : state) benchmark::DoNotOptimize(resized_down(i));
    label(state);
}

void BM_Network_2_InputTensor(benchmark::State& state) {
    const GrayImage small = resized_down(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(band_network::input_tensor(small));
    label(state);
}

void BM_Network_3_Inference(benchmark::State& state) {
    onnx::Session* s = warm_session(state);
    if (s == nullptr) return;
    auto input = band_network::input_tensor(resized_down(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(s->run_first_output(input, band_network::kInputShape));
    label(state);
}

void BM_Network_4_ScoresToMask(benchmark::State& state) {
    onnx::Session* s = warm_session(state);
    if (s == nullptr) return;
    const std::int64_t i = state.range(0);
    auto input = band_network::input_tensor(resized_down(i));
    const auto out = s->run_first_output(input, band_network::kInputShape);
    for (auto _ : state) benchmark::DoNotOptimize(band_network::band_mask(out->floats(), out->dims(), scaled(i)));
    label(state);
}

void BM_Network_5_ResizeBack(benchmark::State& state) {
    onnx::Session* s = warm_session(state);
    if (s == nullptr) return;
    const std::int64_t i = state.range(0);
    const GrayImage mask = scaled_mask(*s, i);
    for (auto _ : state) benchmark::DoNotOptimize(resize_lanczos3(mask, gray(i).width, gray(i).height));
    label(state);
}

void BM_Network_6_Threshold128(benchmark::State& state) {
    onnx::Session* s = warm_session(state);
    if (s == nullptr) return;
    const std::int64_t i = state.range(0);
    const GrayImage full = resize_lanczos3(scaled_mask(*s, i), gray(i).width, gray(i).height);
    for (auto _ : state) benchmark::DoNotOptimize(threshold_binary(full, 128));
    label(state);
}

void BM_Network_7_Outlines(benchmark::State& state) {
    onnx::Session* s = warm_session(state);
    if (s == nullptr) return;
    const std::int64_t i = state.range(0);
    const GrayImage binary = threshold_binary(resize_lanczos3(scaled_mask(*s, i), gray(i).width, gray(i).height), 128);
    for (auto _ : state) benchmark::DoNotOptimize(ImageProcessor::extract_bands_from_binary(binary));
    label(state);
}

void BM_Threshold_1_Otsu(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(otsu_level(gray(0)));
}

void BM_Threshold_2_Binary(benchmark::State& state) {
    const std::uint8_t level = otsu_level(gray(0));
    for (auto _ : state) benchmark::DoNotOptimize(threshold_binary(gray(0), level));
}

void BM_Threshold_3_Outlines(benchmark::State& state) {
    const GrayImage binary = threshold_binary(gray(0), otsu_level(gray(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ImageProcessor::extract_bands_from_binary(binary));
}

// The whole flow with the embedded model. The first reference on a picture
// runs the network (find_bands_ai above); the flow then reuses its outlines,
// so this measures every further reference on the same picture.
void run_roi_detection(benchmark::State& state, bool network) {
    if (network && !band_detection_model::try_load()) {
        state.SkipWithError("model load failed");
        return;
    }
    settings::set_feature_enabled(Feature::AiBandDetection, network);
    const Subject& s = subject(0);
    std::size_t regions = s.image.roi_detection(s.reference).size();
    for (auto _ : state) regions = s.image.roi_detection(s.reference).size();
    state.counters["regions"] = static_cast<double>(regions);
}

void BM_RoiDetection_NetworkFurtherReference(benchmark::State& state) { run_roi_detection(state, true); }
void BM_RoiDetection_Threshold(benchmark::State& state) { run_roi_detection(state, false); }

void BM_ModelLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto s = onnx::Session::create(embedded_band_detection_model(), band_detection_model::session_config());
        benchmark::DoNotOptimize(s);
    }
    state.counters["model_bytes"] = static_cast<double>(embedded_band_detection_model().size());
}

// Both sizes, with the embedded model and the baseline model.
void both_models(benchmark::internal::Benchmark* b) {
    b->ArgNames({"size", "model"});
    for (std::int64_t model : {0, 1})
        for (std::int64_t size : {0, 1}) b->Args({size, model});
}

void both_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"size", "model"});
    for (std::int64_t size : {0, 1}) b->Args({size, 0});
}

// Network steps take tenths of a second: at least 3 s each gives a steady
// median; wall time, since ONNX Runtime works on its own threads.
constexpr double kNetworkMinTime = 3.0;

BENCHMARK(BM_Memcpy_GrayImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindBandsAi)->Apply(both_models)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kNetworkMinTime);
BENCHMARK(BM_Network_1_ResizeDown)->Apply(both_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Network_2_InputTensor)->Apply(both_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_3_Inference)->Apply(both_models)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(kNetworkMinTime);
BENCHMARK(BM_Network_4_ScoresToMask)->Apply(both_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_5_ResizeBack)->Apply(both_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Network_6_Threshold128)->Apply(both_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Network_7_Outlines)->Apply(both_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_1_Otsu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_2_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold_3_Outlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoiDetection_NetworkFurtherReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoiDetection_Threshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kst
