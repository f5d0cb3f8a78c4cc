#pragma once

#include <optional>

#include <imgui.h>

#include "models/image_data.h"
#include "utils/rect_transformer.h"

namespace kst {

// The image view: the grey working copy of a decoded image, scaled down to
// fit (never enlarged, aspect kept, centred), on which the user drags the
// reference ROI (which starts band detection) while the image has no ROI,
// and clicks to add ROIs once it has one.
struct AnnotateImage {
    ImageData& image;  // must be decoded
    // The largest area the view may fill; the space still available when
    // absent.
    std::optional<ImVec2> max_size;
    // The mapping between the screen and the image, set in every frame
    // before any use.
    RectTransformer transformer;

    void ui();
};

}  // namespace kst
