#include "widgets/annotate_image.h"

#include <cassert>
#include <algorithm>
#include <cmath>
#include <utility>

#include <imgui_internal.h>

#include "models/toast.h"
#include "platform/gui/context.h"
#include "platform/gui/items.h"
#include "platform/log/log.h"
#include "widgets/draw_rois.h"
#include "widgets/rect_creator.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::widgets::annotate_image";
// The side of the rectangle a click adds, in screen points.
constexpr float kClickSize = 5.0F;

// Points per pixel that fit an image of `size` pixels into `area` without
// enlarging it; 1 when the ratio is not a number or infinite.
float fit_factor(ImVec2 area, ImVec2 size) {
    float factor = 1.0F;
    // Comparisons with NaN are false, so 0 / 0 never wins.
    if (area.x / size.x < factor) factor = area.x / size.x;
    if (area.y / size.y < factor) factor = area.y / size.y;
    return std::isfinite(factor) ? factor : 1.0F;
}

// The reference ROI from a dragged rectangle, and the bands of the other
// lanes found from it, as the image's lanes.
void detect_from_reference(ImageData& image, const RectTransformer& transformer, const ImRect& rect) {
    toast::add_toast_from_code(ToastCode::ReferenceRoiCreated);
    std::optional<Region> reference = transformer.to_image_frame(to_screen_rect(rect));
    if (!reference) return;
    log::info(kTarget, "Reference ROI created: {}", *reference);
    log::info(kTarget, "Performing ROI detection...");
    image.add_regions(image.roi_detection(*reference));
    toast::add_toast_from_code(ToastCode::RegionsDetected);
    log::info(kTarget, "ROI detection complete");
}

// A ROI centred on the clicked point (add_region gives it the reference's
// size about its centre).
void add_clicked_roi(ImageData& image, const RectTransformer& transformer) {
    if (!ImGui::IsMousePosValid()) {
        log::error(kTarget, "Failed to get pointer position when adding ROI");
        return;
    }
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    const ScreenRect rect{{pointer.x, pointer.y}, {pointer.x + kClickSize, pointer.y + kClickSize}};
    std::optional<Region> region = transformer.to_image_frame(rect);
    if (!region) return;
    log::info(kTarget, "Added ROI");
    image.add_region(std::move(*region));
}

}  // namespace

void AnnotateImage::ui() {
    assert(image.processor && "the image view draws decoded images only");
    if (!image.processor) return;
    const GrayImage& gray = image.processor->gray_image;
    // The grey copy's buffer is the texture's key: it is uploaded once and
    // again only when the copy is rebuilt (the invert switch).
    const ImTextureID texture = gui::Context::current().textures().gray_texture(gray);

    const ImVec2 area = ImMax(max_size.value_or(ImGui::GetContentRegionAvail()), ImVec2(0.0F, 0.0F));
    const ImVec2 pixels(static_cast<float>(gray.width), static_cast<float>(gray.height));
    const float factor = fit_factor(area, pixels);
    const ImVec2 shown(pixels.x * factor, pixels.y * factor);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImRect view(origin, ImVec2(origin.x + area.x, origin.y + area.y));
    const ImVec2 centre = view.GetCenter();
    // Centred, with the top-left corner rounded to a whole screen pixel: an
    // image that starts between pixels is blurred by the texture's linear
    // filter, each row and column mixed with its neighbour even at 1:1.
    const ImVec2 top_left(std::round(centre.x - shown.x * 0.5F), std::round(centre.y - shown.y * 0.5F));
    const ImRect image_rect(top_left, ImVec2(top_left.x + shown.x, top_left.y + shown.y));
    transformer.image_screen_rect = to_screen_rect(image_rect);
    transformer.scale = shown.x / pixels.x;

    ImGui::SetCursorScreenPos(image_rect.Min);
    if (texture != nullptr) ImGui::Image(texture, shown);
    else ImGui::Dummy(shown);
    gui::note_item(image.name);

    // The view's input; ROIs and the rectangle creator lie on top of it and
    // take the pointer where they are.
    ImGui::SetCursorScreenPos(view.Min);
    constexpr ImGuiButtonFlags kFlags =
        static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) | static_cast<int>(ImGuiButtonFlags_AllowItemOverlap);
    const bool released = ImGui::InvisibleButton("##image_view", ImMax(area, ImVec2(1.0F, 1.0F)), kFlags);
    ImGui::SetItemAllowOverlap();
    gui::note_item("##image_view");
    // A release after the pointer moved past the drag threshold is a drag.
    const bool clicked = released && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);

    const bool has_roi = std::ranges::any_of(image.lanes, [](const Lane& lane) { return lane.roi.has_value(); });
    if (!has_roi) {
        const ImVec2 size(pixels.x * transformer.scale, pixels.y * transformer.scale);
        RectCreator creator{.bounds = ImRect(image_rect.Min, ImVec2(image_rect.Min.x + size.x, image_rect.Min.y + size.y))};
        if (const std::optional<ImRect> rect = creator.show()) detect_from_reference(image, transformer, *rect);
    } else {
        if (clicked) add_clicked_roi(image, transformer);
        DrawRois{image.lanes, transformer, view}.ui();
    }
}

}  // namespace kst
