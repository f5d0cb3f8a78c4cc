// Copy, hash and equality of an experiment, and the copy of an image record
// that holds decoded pixels, each beside a memcpy of comparable bytes.
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "models/experiment.h"

namespace kst {
namespace {

// The bytes the records hold: fixed parts of every lane, region and
// intensity, the factor lists and the texts.
std::size_t payload_bytes(const Experiment& e) {
    std::size_t bytes = 0;
    for (const ImageData& image : e.data.images) {
        bytes += image.name.size() + image.rel_path.native().size();
        for (const Lane& lane : image.lanes) {
            bytes += sizeof(Lane) + sizeof(Intensity);
            bytes += 8 * (lane.roi->intensity->internal_factors.size() +
                          lane.roi->intensity->loading_adjusted_internal_factors.size());
        }
    }
    return bytes;
}

const Experiment& experiment_100x24() {
    static const Experiment experiment = bench::measured_experiment(100, 24);
    return experiment;
}

void BM_ExperimentCopy(benchmark::State& state) {
    const Experiment& source = experiment_100x24();
    for (auto _ : state) {
        Experiment copy = source;
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload_bytes(source)));
}

void BM_ExperimentHash(benchmark::State& state) {
    const Experiment& source = experiment_100x24();
    for (auto _ : state) benchmark::DoNotOptimize(hash_value(source));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload_bytes(source)));
}

void BM_ExperimentEquality(benchmark::State& state) {
    const Experiment& source = experiment_100x24();
    const Experiment copy = source;
    for (auto _ : state) benchmark::DoNotOptimize(copy == source);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload_bytes(source)));
}

void BM_ExperimentBaselineMemcpy(benchmark::State& state) {
    bench::run_memcpy_baseline(state, payload_bytes(experiment_100x24()));
}

// An image record holding a decoded 4000 x 3000 16-bit image and its grey
// copy: copying it must not depend on the pixel count.
void BM_ImageDataCopyWithPixels(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    ImageData image;
    image.name = "gel.tif";
    image.processor = ImageProcessor(
        DecodedImage::make(PixelLayout::Gray16, side * 4 / 3, side, std::vector<std::uint16_t>(std::size_t{side} * side * 4 / 3, 1000)),
        true);
    for (auto _ : state) {
        ImageData copy = image;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["pixels"] = static_cast<double>(std::size_t{side} * side * 4 / 3);
}

void BM_ImageBaselineMemcpyGray(benchmark::State& state) {
    bench::run_memcpy_baseline(state, std::size_t{4000} * 3000);
}

BENCHMARK(BM_ExperimentBaselineMemcpy);
BENCHMARK(BM_ExperimentCopy);
BENCHMARK(BM_ExperimentHash);
BENCHMARK(BM_ExperimentEquality);
BENCHMARK(BM_ImageBaselineMemcpyGray)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageDataCopyWithPixels)->Arg(300)->Arg(3000);

}  // namespace
}  // namespace kst
