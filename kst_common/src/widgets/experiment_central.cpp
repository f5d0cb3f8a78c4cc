#include "widgets/experiment_central.h"

#include <vector>

#include "widgets/image_manager.h"
#include "widgets/metadata_manager.h"

namespace kst::widgets {
namespace {

// Drops the decoded pixels of the image left directly for another one. An
// image left for the metadata keeps them until it is shown again and then
// left for another image.
void release_previous_image(const TabState& tab, std::vector<ImageData>& images) {
    if (tab.last_category != TabCategory::Data || tab.last_ind >= images.size() || tab.last_ind == tab.ind) return;
    images[tab.last_ind].release_pixels();
}

// Every image but the shown one, in list order: the candidates for its
// loading-control image. They are pointed to, not copied: only the one the
// user picks is copied (into the shown image), and copying every image with
// its lanes and control copies in every frame would cost as much as the
// rest of the frame.
std::vector<const ImageData*> other_images(const std::vector<ImageData>& images, std::uint64_t shown) {
    std::vector<const ImageData*> others;
    others.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (i != shown) others.push_back(&images[i]);
    }
    return others;
}

// The image workspace of the shown image. Its stored content is hashed
// before and after, so that a change made in the workspace is measured
// again and handed on to the images that use it as loading control, once,
// in the frame it is made; decoding alone changes no hash.
void image_view(Data& data, std::uint64_t ind) {
    if (ind >= data.images.size()) return;
    std::vector<const ImageData*> others = other_images(data.images, ind);
    ImageData& image = data.images[ind];
    const std::uint64_t before = hash_value(image);
    ImageManager{image, std::move(others)}.ui();
    if (hash_value(image) == before) return;
    image.calc_intensities();
    data.distribute_current_image_state(ind);
    data.update_current_image_control(ind);
}

}  // namespace

void ExperimentCentral::ui() {
    switch (experiment.current_tab.category) {
        case TabCategory::Metadata: {
            ExperimentMetadata& metadata = experiment.metadata;
            MetadataManager{metadata.uuid, metadata.name, metadata.description}.ui();
            break;
        }
        case TabCategory::Data:
            release_previous_image(experiment.current_tab, experiment.data.images);
            image_view(experiment.data, experiment.current_tab.ind);
            break;
        case TabCategory::Design:
        case TabCategory::Analysis:
        case TabCategory::Settings: break;
    }
}

}  // namespace kst::widgets
