/*
 * Builds fixed sample records for tests: metadata, measured lanes, images of evenly spaced lanes,
 * and whole experiments with a fixed name, workspace and state file path.
 */
#include "support/sample_records.h"

namespace kst::test {

ExperimentMetadata metadata_in(std::optional<std::filesystem::path> workspace, std::string name) {
    ExperimentMetadata metadata;
    metadata.name = std::move(name);
    metadata.workspace = std::move(workspace);
    return metadata;
}

Lane measured_lane(std::uint32_t x) {
    Lane lane;
    lane.background_threshold = 37;
    Region region;
    region.x = x;
    region.y = 85;
    region.width = 40;
    region.height = 18;
    // Every lane gets the same measured intensity, so lanes differ only in their x position.
    region.intensity = Intensity{151200, 26640, 720, 0.5, {1.25, 2.0}, {0.625, 1.0}};
    lane.roi = region;
    return lane;
}

ImageData image_with_lanes(const std::string& name, std::size_t lanes) {
    ImageData image;
    image.name = name;
    image.rel_path = name;
    // Lanes start at x 10 and step 50 pixels. Each is 40 wide, leaving 10-pixel gaps, so no two
    // lanes overlap.
    for (std::size_t i = 0; i < lanes; ++i) image.lanes.push_back(measured_lane(static_cast<std::uint32_t>(10 + 50 * i)));
    return image;
}

Experiment experiment_with(std::size_t images, std::size_t lanes) {
    Experiment experiment;
    experiment.metadata.name = "Gel 7";
    experiment.metadata.workspace = "/data/lab/gel7";
    experiment.state_file = "/data/lab/gel7/e.kst";
    for (std::size_t i = 0; i < images; ++i) {
        // The images are named gel0.tif, gel1.tif and so on, so every name is unique.
        experiment.data.images.push_back(image_with_lanes("gel" + std::to_string(i) + ".tif", lanes));
    }
    return experiment;
}

}  // namespace kst::test
