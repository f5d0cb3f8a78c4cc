#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include <benchmark/benchmark.h>

#include "models/experiment.h"
#include "platform/image/decoded_image.h"

namespace kst::bench {

// The image given with --input=PATH, if any: the image benchmarks then run
// on it instead of their synthetic image.
const std::optional<std::filesystem::path>& input_path();

// The model file given with --baseline-model=PATH, if any: the network
// benchmarks then also run it, for a ratio against the embedded model.
const std::optional<std::filesystem::path>& baseline_model_path();

// The baseline every benchmark reports beside its own figure: one memcpy of
// `bytes` bytes, measured in the same run.
void run_memcpy_baseline(benchmark::State& state, std::size_t bytes);

// An experiment of `images` images with `lanes` measured lanes each (two
// control lanes, intensities and both factor lists), as a workspace at
// `workspace` would hold after normalisation.
Experiment measured_experiment(std::size_t images, std::size_t lanes,
                               const std::filesystem::path& workspace = "/data/lab/gel7");

// A 4000 x 3000 gel as a scanner stores it: dark soft-edged bands in
// `lanes` lanes across 3400 pixels from x 200 and in 3 rows (at y 800, 1500
// and 2200, each lane 96 / `lanes` pixels lower than the one before), 70% of a lane wide and
// 60 pixels high, on a light, uneven, noisy background; 8 or 16 bits deep.
inline constexpr std::uint32_t kGelWidth = 4000;
inline constexpr std::uint32_t kGelHeight = 3000;
DecodedImage synthetic_gel(std::uint32_t lanes, PixelLayout layout);
// The box around a lane's band of the middle row of that gel.
Region synthetic_band(std::uint32_t lanes, std::uint32_t lane);

}  // namespace kst::bench
