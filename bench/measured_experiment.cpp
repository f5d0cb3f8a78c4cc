/*
 * Builds an experiment that is already measured: each image gets a name, a path under blots/ and
 * the given number of lanes, each with an ROI and a filled intensity record, so benchmarks can
 * copy, hash, save or draw it without decoding pixels.
 */
#include <cstdint>
#include <string>

#include "bench_support.h"

namespace kst::bench {

Experiment measured_experiment(std::size_t images, std::size_t lanes, const std::filesystem::path& workspace) {
    Experiment experiment;
    experiment.metadata.workspace = workspace;
    experiment.state_file = workspace / "e.kst";
    for (std::size_t i = 0; i < images; ++i) {
        ImageData image;
        image.name = "gel" + std::to_string(i) + ".tif";
        image.rel_path = "blots/" + image.name;
        for (std::size_t l = 0; l < lanes; ++l) {
            Lane lane;
            lane.is_control = l < 2;
            lane.background_threshold = 37;
            // For lane 1 of image 2: raw 152,259, background 26,653, factor 124560 / 125606 ≈
            // 0.9917; raw exceeds background here, so the unsigned difference does not wrap.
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

}  // namespace kst::bench
