#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include <benchmark/benchmark.h>

#include "models/experiment.h"

namespace kst::bench {

// The image given with --input=PATH, if any: the image benchmarks then run
// on it instead of their synthetic image.
const std::optional<std::filesystem::path>& input_path();

// The baseline every benchmark reports beside its own figure: one memcpy of
// `bytes` bytes, measured in the same run.
void run_memcpy_baseline(benchmark::State& state, std::size_t bytes);

// An experiment of `images` images with `lanes` measured lanes each (two
// control lanes, intensities and both factor lists), as a workspace at
// `workspace` would hold after normalisation.
Experiment measured_experiment(std::size_t images, std::size_t lanes,
                               const std::filesystem::path& workspace = "/data/lab/gel7");

}  // namespace kst::bench
