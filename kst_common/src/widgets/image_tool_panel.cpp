/*
 * Draws the image tool panel and applies its edits directly to the shown image. ImageToolPanel::ui
 * docks the panel at the right of the region and remembers its width in UI memory. contents then
 * draws, in order, the clear buttons, the invert switch, the loading-control box, the shared ROI
 * size rows and one LaneEdit per lane. Lane removals requested inside LaneEdit are only collected
 * while the lanes are drawn, and are carried out afterwards from the highest index down.
 */
#include "widgets/image_tool_panel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ranges>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "models/toast.h"
#include "platform/gui/context.h"
#include "platform/gui/items.h"
#include "platform/gui/toggle_switch.h"
#include "platform/log/log.h"
#include "ui_state/image_tool_panel_ui_state.h"
#include "ui_state/ui_state_memory.h"
#include "widgets/lane_edit.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::widgets::image_tool_panel";
constexpr float kMinWidth = 150.0F;
constexpr float kSizeFieldWidth = 64.0F;
constexpr float kComboWidth = 140.0F;

// One entry of the loading-control choice: its text and the image it
// stands for (none for "None (N/A)").
struct ControlChoice {
    std::string text;
    const ImageData* image = nullptr;
};

// "None (N/A)", then every other image with the shown image's ROI layout.
std::vector<ControlChoice> control_choices(const ImageData& image, const std::vector<const ImageData*>& others) {
    std::vector<ControlChoice> choices{{"None (N/A)", nullptr}};
    for (const ImageData* other : others) {
        // The shown image itself is left out, matched by path, and so is any image whose lanes
        // differ in ROI layout.
        if (other->rel_path != image.rel_path && same_roi_layout(other->lanes, image.lanes)) {
            choices.push_back({other->name, other});
        }
    }
    return choices;
}

// The entry of the stored control image, or 0 when none is stored or the
// stored one is no longer a choice.
std::size_t selected_choice(const ImageData& image, const std::vector<ControlChoice>& choices) {
    if (!image.associated_control_image) return 0;
    for (std::size_t i = 1; i < choices.size(); ++i) {
        // Index 0 is skipped because it alone has no image; every later entry has one.
        if (choices[i].image->rel_path == image.associated_control_image->rel_path) return i;
    }
    return 0;
}

void control_image_row(ImageData& image, const std::vector<const ImageData*>& others) {
    const std::vector<ControlChoice> choices = control_choices(image, others);
    const std::size_t selected = selected_choice(image, choices);
    std::size_t picked = selected;
    ImGui::BeginGroup();
    gui::label("Loading Control:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kComboWidth);
    if (gui::begin_combo("##control_image_combo", choices[selected].text.c_str())) {
        for (std::size_t i = 0; i < choices.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (gui::selectable(choices[i].text.c_str(), i == selected)) picked = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::EndGroup();
    if (ImGui::IsItemHovered()) {
        // A name the closed box cuts off is shown whole above the hint:
        // names of one series often differ only at their end.
        ImGui::BeginTooltip();
        if (gui::combo_cuts_preview(choices[selected].text, kComboWidth)) gui::label(choices[selected].text);
        gui::label("Select a control image to use for normalization.");
        ImGui::EndTooltip();
    }
    // Nothing changes unless a different entry was picked this frame; the new image, or null for
    // None, is passed to update_loading_control.
    if (picked == selected) return;
    log::debug(kTarget, "Changing control image to {}", choices[picked].text);
    image.update_loading_control(choices[picked].image);
}

// A ROI size row: "-", a number field from 1 to `limit`, "+"; each change
// resizes every ROI of the image through `resize`.
struct SizeRow {
    const char* title;        // "ROI Width:"
    const char* id;           // the field's id, also keeps the buttons apart
    const char* decrease_log;  // "Decreasing ROI Width"
    const char* increase_log;
    std::uint32_t value;
    std::uint32_t limit;
    std::function<void(std::uint32_t)> resize;

    void ui() const {
        ImGui::PushID(id);
        gui::label(title);
        ImGui::SameLine();
        // The check keeps the value at least 1: at 1, the button does nothing.
        if (gui::button("-") && value > 1) {
            log::debug(kTarget, "{}", decrease_log);
            resize(value - 1);
        }
        ImGui::SameLine();
        std::uint32_t edited = value;
        const std::uint32_t one = 1;
        ImGui::SetNextItemWidth(kSizeFieldWidth);
        // The field is clamped to 1..limit, and resize runs only on a frame where the value
        // changed.
        if (ImGui::DragScalar("##value", ImGuiDataType_U32, &edited, 1.0F, &one, &limit, "%u",
                              ImGuiSliderFlags_AlwaysClamp)) {
            resize(edited);
        }
        gui::note_item(id);
        ImGui::SameLine();
        // Example: value 100 and limit 640 give resize(101); at 640, the button does nothing.
        if (gui::button("+") && value < limit) {
            log::debug(kTarget, "{}", increase_log);
            resize(value + 1);
        }
        ImGui::PopID();
    }
};

void contents(ImageData& image, const std::vector<const ImageData*>& others) {
    // Both clear buttons are enabled only when the image has at least two lanes.
    const bool several_lanes = image.lanes.size() >= 2;
    if (gui::button("Clear ROIs", several_lanes)) {
        log::debug(kTarget, "Clearing ROIs");
        toast::add_toast_from_code(ToastCode::RoisRemoved);
        for (Lane& lane : image.lanes) lane.roi.reset();
    }
    ImGui::SameLine();
    if (gui::button("Clear Lanes", several_lanes)) {
        log::debug(kTarget, "Clearing Lanes");
        toast::add_toast_from_code(ToastCode::LanesRemoved);
        image.lanes.clear();
    }

    // The switch writes the setting first; a decoded processor, if there is one, is then told the
    // new state.
    if (gui::toggle_switch("##invert", &image.settings.invert) && image.processor) {
        image.processor->update_invert_state(image.settings.invert);
    }
    ImGui::SameLine();
    gui::label("Invert");

    control_image_row(image, others);

    const GrayImage* gray = image.processor ? &image.processor->gray_image : nullptr;
    // Without a processor the size is 0, which becomes the upper bound of the ROI size and
    // position fields.
    const std::uint32_t image_width = gray != nullptr ? gray->width : 0;
    const std::uint32_t image_height = gray != nullptr ? gray->height : 0;
    // The first lane's ROI sets the value shown in both size rows; a resize applies to every ROI
    // through update_roi_width or update_roi_height.
    if (image.lanes.size() >= 2 && image.lanes[0].roi) {
        const Region& reference = *image.lanes[0].roi;
        SizeRow{"ROI Width:", "##roi_width", "Decreasing ROI Width", "Increasing ROI Width", reference.width,
                image_width, [&image](std::uint32_t v) { image.update_roi_width(v); }}
            .ui();
        SizeRow{"ROI Height:", "##roi_height", "Decreasing ROI Height", "Increasing ROI Height", reference.height,
                image_height, [&image](std::uint32_t v) { image.update_roi_height(v); }}
            .ui();
    }
    ImGui::Separator();

    std::vector<std::uint64_t> deletions;
    for (std::size_t i = 0; i < image.lanes.size(); ++i) {
        LaneEdit{.x_range = {0, image_width},
                 .y_range = {0, image_height},
                 .lane = image.lanes[i],
                 .index = i,
                 .on_remove = [&deletions, i] { deletions.push_back(i); }}
            .ui();
        ImGui::Separator();
    }
    // Erasing from the highest index down keeps the lower recorded indices pointing at the same
    // lanes, and the size check skips an index already past the end. Each erased lane raises its
    // own toast.
    for (const std::uint64_t i : std::views::reverse(deletions)) {
        if (i >= image.lanes.size()) continue;
        image.lanes.erase(image.lanes.begin() + static_cast<std::ptrdiff_t>(i));
        toast::add_toast_from_code(ToastCode::LanesRemoved);
    }
}

}  // namespace

void ImageToolPanel::ui(gui::PanelRegion& region) {
    gui::Context& ctx = gui::Context::current();
    // A stored width is used if present; otherwise the default of ImageToolPanelUiState applies.
    const float width = ui_state::load_from_mem<ImageToolPanelUiState>(ctx).value_or(ImageToolPanelUiState{}).width;
    const gui::PanelOptions options{.edge = gui::Edge::Right,
                                    .default_width = width,
                                    .min_width = kMinWidth,
                                    .resizable = true,
                                    .fit_contents = true,
                                    .separator = true};
    const ImRect panel = gui::show_panel(region, "image_tool_panel", options, [&] { contents(image, other_images); });
    // Saves the width the panel actually took, so a resize by the user is kept on the next frame.
    ui_state::save_to_mem(ImageToolPanelUiState{panel.GetWidth()}, ctx);
}

}  // namespace kst
