// Writing and reading the experiment file of a large workspace, 1,000 images
// of 24 measured lanes, beside one memcpy of the file's text.
#include <cstdint>
#include <string>

#include "bench_support.h"
#include "models/experiment_json.h"

namespace kst {
namespace {

Experiment make_measured_experiment(std::size_t images, std::size_t lanes) {
    Experiment experiment;
    experiment.metadata.workspace = "/data/lab/gel7";
    experiment.state_file = "/data/lab/gel7/e.kst";
    for (std::size_t i = 0; i < images; ++i) {
        ImageData image;
        image.name = "gel" + std::to_string(i) + ".tif";
        image.rel_path = "blots/" + image.name;
        for (std::size_t l = 0; l < lanes; ++l) {
            Lane lane;
            lane.is_control = l < 2;
            lane.background_threshold = 37;
            const auto raw = static_cast<std::uint32_t>(151200 + 997 * l + 31 * i);
            const auto background = static_cast<std::uint32_t>(26640 + 13 * l);
            // Factors as the normalisation computes them: quotients with all
            // seventeen significant digits.
            const double factor = 124560.0 / (raw - background);
            lane.roi = Region{Uuid::new_v4(), static_cast<std::uint32_t>(10 + 50 * l), 85, 40, 18,
                              Intensity{raw, background, 720, 1.0 / 1.37, {factor, factor * 1.1},
                                        {factor / 1.37, factor * 1.1 / 1.37}}};
            image.lanes.push_back(lane);
        }
        experiment.data.images.push_back(std::move(image));
    }
    return experiment;
}

const Experiment& experiment_1000x24() {
    static const Experiment experiment = make_measured_experiment(1000, 24);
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
