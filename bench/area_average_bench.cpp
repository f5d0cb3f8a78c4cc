// The area-average reduction that makes a picture wider or taller than the
// largest texture (16384 pixels) fit into one, beside one memcpy of the
// source: a 17000 x 600 strip (one axis shrinks) and a 22000 x 22000 scan
// (both shrink). It runs once per grey copy, when its texture is uploaded.
// The reduction is threaded: its CPU column is the whole process's time.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "platform/image/area_average.h"

namespace kst::bench {
namespace {

constexpr std::uint32_t kLargestTexture = 16384;

// A grey picture with structure in both directions, made once per size.
const GrayImage& source(std::uint32_t width, std::uint32_t height) {
    static std::map<std::pair<std::uint32_t, std::uint32_t>, GrayImage> made;
    auto [at, inserted] = made.try_emplace({width, height});
    if (inserted) {
        std::vector<std::uint8_t> bytes(std::size_t{width} * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                bytes[std::size_t{y} * width + x] = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y >> 9)) & 0xFF);
            }
        }
        at->second = GrayImage::make(width, height, std::move(bytes));
    }
    return at->second;
}

std::uint32_t width_of(const benchmark::State& state) { return static_cast<std::uint32_t>(state.range(0)); }
std::uint32_t height_of(const benchmark::State& state) { return static_cast<std::uint32_t>(state.range(1)); }

void BM_AreaAverage_Memcpy(benchmark::State& state) {
    run_memcpy_baseline(state, std::size_t{width_of(state)} * height_of(state));
}

void BM_AreaAverage_ToLargestTexture(benchmark::State& state) {
    const GrayImage& image = source(width_of(state), height_of(state));
    for (auto _ : state) {
        GrayImage reduced = area_average(image, kLargestTexture, kLargestTexture);
        benchmark::DoNotOptimize(reduced.pixels);
    }
}

void sizes(benchmark::internal::Benchmark* b) { b->Args({17000, 600})->Args({22000, 22000}); }

BENCHMARK(BM_AreaAverage_Memcpy)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaAverage_ToLargestTexture)->Apply(sizes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace kst::bench
