// Writing and reading the experiment file of a large workspace, 1,000 images
// of 24 measured lanes, beside one memcpy of the file's text.
#include <cstdint>
#include <string>

#include "bench_support.h"
#include "models/experiment_json.h"

namespace kst {
namespace {

const Experiment& experiment_1000x24() {
    static const Experiment experiment = bench::measured_experiment(1000, 24);
    return experiment;
}

const std::string& text_1000x24() {
    static const std::string text = *write_experiment_json(experiment_1000x24());
    return text;
}

void BM_ExperimentJsonBaselineMemcpy(benchmark::State& state) {
    bench::run_memcpy_baseline(state, text_1000x24().size());
}

void BM_ExperimentJsonWrite(benchmark::State& state) {
    const Experiment& experiment = experiment_1000x24();
    for (auto _ : state) {
        auto text = write_experiment_json(experiment);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text_1000x24().size()));
}

void BM_ExperimentJsonRead(benchmark::State& state) {
    const std::string& text = text_1000x24();
    for (auto _ : state) {
        auto experiment = read_experiment_json(text);
        benchmark::DoNotOptimize(experiment);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["text_bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_ExperimentJsonBaselineMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExperimentJsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExperimentJsonRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kst
