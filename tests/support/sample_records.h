#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "models/experiment.h"

namespace kst::test {

// The metadata of an experiment in `workspace` (none: no workspace).
ExperimentMetadata metadata_in(std::optional<std::filesystem::path> workspace, std::string name = "New Experiment");
// A lane holding a measured ROI at x.
Lane measured_lane(std::uint32_t x);
// An image with `lanes` measured lanes.
ImageData image_with_lanes(const std::string& name, std::size_t lanes);
// An experiment of `images` images with `lanes` measured lanes each.
Experiment experiment_with(std::size_t images, std::size_t lanes);

}  // namespace kst::test
