#pragma once

#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "models/lane.h"
#include "platform/gui/paint.h"
#include "utils/rect_transformer.h"
#include "widgets/rect_creator.h"

namespace kst {

// One lane's ROI on the image view: its outline, the lane's name when
// hovered, a drag that moves it, and a context menu that deletes the ROI or
// the whole lane. While dragged, the outline's screen position and where
// the drag began are kept in the temporary widget memory under `id_text`;
// the ROI moves by the pointer's movement since then, in whole pixels.
struct RoiVisual {
    std::string id_text;  // "region_{}" with the lane index
    std::string label;    // "Lane {}" with the lane number, the hover text
    Lane& lane;           // holds a ROI
    std::function<void()> on_remove_roi;
    std::function<void()> on_delete_lane;
    const RectTransformer& transformer;
    // The image view's area: a dragged outline stays inside it.
    ImRect area;
    gui::Stroke stroke = kRoiStroke;
    float corner_radius = 0.0F;
    gui::StrokeKind stroke_kind = gui::StrokeKind::Outside;

    void ui();
};

}  // namespace kst
