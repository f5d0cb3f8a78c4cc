#pragma once

#include <string>
#include <vector>

#include "models/image_data.h"
#include "models/intensity.h"

namespace kst {

// The experiment's images in scan order; images found later are appended.
struct Data {
    std::vector<ImageData> images;

    // The intensity table of one method: image names, then one line per lane
    // position. Recalculates every image first. See data_export.cpp.
    std::string export_intensities_to_csv(IntensityCalcMethod method);

    friend bool operator==(const Data&, const Data&) = default;
};

}  // namespace kst
