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
    // The experiment's other images, in experiment order: the candidates
    // for the loading-control image. The one picked is copied into the
    // shown image; the others are only read, so they are not copied.
    std::vector<const ImageData*> other_images;

    void ui();
};

}  // namespace kst
