#pragma once

#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "models/lane.h"
#include "utils/rect_transformer.h"

namespace kst {

// The ROIs of an image on the image view, one RoiVisual per lane that holds
// one, and the Delete key, which deletes the last lane. Removals asked for
// while the ROIs are drawn are carried out after the last one, latest
// request first.
struct DrawRois {
    std::vector<Lane>& lanes;
    const RectTransformer& transformer;
    // The image view's area: a dragged ROI stays inside it.
    ImRect area;

    // True when a ROI or a lane was removed in this frame.
    bool ui();
};

}  // namespace kst
