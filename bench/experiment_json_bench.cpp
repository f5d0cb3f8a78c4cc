// Writing and reading the experiment file of a large workspace, 1,000 images
// of 24 measured lanes, beside one memcpy of the file's text; and the save
// task's writes at 100, 1,000 and 10,000 images, into its kept buffer and,
// as the baseline, into a new buffer per save.
#include <sys/resource.h>

#include <cstdint>
#include <functional>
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

// Minor page faults of this process so far.
double page_faults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Saves of an experiment of `range(0)` images of 24 lanes, one after the
// other, each into `text`; "per_image" should stay flat across sizes.
void run_saves(benchmark::State& state, const std::function<void(const Experiment&)>& save) {
    const auto images = static_cast<std::size_t>(state.range(0));
    const Experiment experiment = bench::measured_experiment(images, 24);
    save(experiment);  // the first save of a run meets fresh memory either way
    const double faults = page_faults();
    for (auto _ : state) save(experiment);
    state.counters["per_image"] = benchmark::Counter(static_cast<double>(images),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["faults_per_save"] = (page_faults() - faults) / static_cast<double>(state.iterations());
}

// As the save task writes: into the one buffer it keeps between saves.
void BM_ExperimentJsonWriteKeptBuffer(benchmark::State& state) {
    std::string text;
    run_saves(state, [&](const Experiment& experiment) {
        (void)write_experiment_json(experiment, text);
        benchmark::DoNotOptimize(text.data());
    });
}

// The baseline: a new buffer for every save.
void BM_ExperimentJsonWriteFreshBuffer(benchmark::State& state) {
    run_saves(state, [](const Experiment& experiment) {
        auto text = write_experiment_json(experiment);
        benchmark::DoNotOptimize(text);
    });
}

BENCHMARK(BM_ExperimentJsonBaselineMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExperimentJsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExperimentJsonRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExperimentJsonWriteFreshBuffer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExperimentJsonWriteKeptBuffer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kst
