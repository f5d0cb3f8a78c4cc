/*
 * Entry point of the benchmark binary: it takes --input=PATH and --baseline-model=PATH out of the
 * arguments into slots that input_path and baseline_model_path read, and passes everything else to
 * Google Benchmark. It also holds the memcpy baseline the other benchmarks run beside their own
 * work.
 */
#include <cstring>
#include <string_view>
#include <vector>

#include "bench_support.h"

namespace kst::bench {
namespace {
// A function-local static, made on first use, so main can fill it before any benchmark reads it.
std::optional<std::filesystem::path>& input_slot() {
    static std::optional<std::filesystem::path> path;
    return path;
}
std::optional<std::filesystem::path>& baseline_model_slot() {
    static std::optional<std::filesystem::path> path;
    return path;
}
}  // namespace

const std::optional<std::filesystem::path>& input_path() { return input_slot(); }
const std::optional<std::filesystem::path>& baseline_model_path() { return baseline_model_slot(); }

void run_memcpy_baseline(benchmark::State& state, std::size_t bytes) {
    // Both buffers are allocated and written before the loop, so only the copy is timed.
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace kst::bench

int main(int argc, char** argv) {
    // Take --input=PATH and --baseline-model=PATH out before Google Benchmark
    // reads its own flags.
    std::vector<char*> args;
    constexpr std::string_view kInput = "--input=";
    constexpr std::string_view kBaselineModel = "--baseline-model=";
    // argv[0] matches neither prefix, so it stays first as Google Benchmark expects; a flag given
    // twice keeps its last value.
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kInput)) {
            kst::bench::input_slot() = std::filesystem::path(arg.substr(kInput.size()));
        } else if (arg.starts_with(kBaselineModel)) {
            kst::bench::baseline_model_slot() = std::filesystem::path(arg.substr(kBaselineModel.size()));
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
