#pragma once

#include <vector>

#include "models/image_data.h"

namespace kst {

// The image workspace of the Data tab for one image: decodes it on demand,
// then shows the image tool panel at the right and the image view in what
// the panel leaves; while the image is not decoded, a spinner or the
// failure notice instead.
struct ImageManager {
    ImageData& image;
    // Copies of the experiment's other images, in experiment order: the
    // candidates for the loading-control image.
    std::vector<ImageData> other_images;

    void ui();
};

}  // namespace kst
