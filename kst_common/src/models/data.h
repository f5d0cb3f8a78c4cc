#pragma once

#include <vector>

#include "models/image_data.h"

namespace kst {

// The experiment's images in scan order; images found later are appended.
struct Data {
    std::vector<ImageData> images;

    friend bool operator==(const Data&, const Data&) = default;
};

}  // namespace kst
