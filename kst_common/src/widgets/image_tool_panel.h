#pragma once

#include <vector>

#include "models/image_data.h"
#include "platform/gui/panels.h"

namespace kst {

// The right-hand panel of the image workspace for the shown (decoded)
// image: clearing its ROIs or lanes, the invert switch, the choice of the
// loading-control image among `other_images`, the common ROI width and
// height, and the lane table, whose lane removals it carries out after the
// last lane is drawn. Its width is remembered (ImageToolPanelUiState).
struct ImageToolPanel {
    ImageData& image;
    // The experiment's other images, in experiment order.
    const std::vector<const ImageData*>& other_images;

    // Docks the panel at the right edge of `region`, taking its width from
    // what remains there.
    void ui(gui::PanelRegion& region);
};

}  // namespace kst
