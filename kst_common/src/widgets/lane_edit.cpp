/*
 * Draws one lane's editor: a collapsible header with a remove entry in its context menu. When the
 * header is open, it also shows the control switch, the ROI position fields and a small intensity
 * table. The header's open state is kept in the lane's settings rather than in ImGui. The table's
 * cells are formatted by intensity_cells, which is also declared for use outside this file.
 */
#include "widgets/lane_edit.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <imgui.h>

#include "platform/gui/items.h"
#include "platform/gui/toggle_switch.h"
#include "platform/number_text.h"

namespace kst {
namespace {

constexpr const char* kControlTip = "Indicate if this lane is a control lane for use during analysis.";
constexpr const char* kSumTip = "Sum of all pixel values after the background value is subtracted from each pixel.";
constexpr const char* kNormTip =
    "Intensity normalized to the loading and internal control if provided. \n"
    "If only one of the controls is missing, the intensity is normalized to only that value.";
constexpr float kPositionFieldWidth = 48.0F;

void tooltip_on_hover(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// The normalised value: to the loading control and the internal controls
// adjusted by it, to the loading control alone, or to the internal
// controls alone.
std::optional<double> normalized(const Intensity& v) {
    const double sum = v.adjusted_sum();
    if (v.loading_factor) {
        if (!v.loading_adjusted_internal_factors.empty()) {
            // Example: adjusted sum 1000, loading factor 0.5 and adjusted internal factors {2, 4}
            // give 0.5 * 1000 * 3 = 1500.
            return *v.loading_factor * sum * mean_of(v.loading_adjusted_internal_factors);
        }
        return sum * *v.loading_factor;
    }
    if (!v.internal_factors.empty()) return sum * mean_of(v.internal_factors);
    // With neither kind of factor there is no normalised value, and the cell shows "N/A".
    return std::nullopt;
}

// A number field for one ROI coordinate, limited to 0..`max`.
void position_field(const char* id, std::uint32_t& value, std::uint64_t min, std::uint64_t max) {
    // Bounds above the 32-bit range are cut down to its maximum before being passed to the field.
    const auto lo = static_cast<std::uint32_t>(std::min<std::uint64_t>(min, std::numeric_limits<std::uint32_t>::max()));
    const auto hi = static_cast<std::uint32_t>(std::min<std::uint64_t>(max, std::numeric_limits<std::uint32_t>::max()));
    ImGui::SetNextItemWidth(kPositionFieldWidth);
    ImGui::DragScalar(id, ImGuiDataType_U32, &value, 1.0F, &lo, &hi, "%u", ImGuiSliderFlags_AlwaysClamp);
    gui::note_item(id);
}

// The largest position at which a ROI `length` long still ends inside
// `range`.
std::uint64_t last_start(const std::pair<std::uint64_t, std::uint64_t>& range, std::uint32_t length) {
    // Example: range {0, 640} and length 100 give 540; a length of 640 or more gives 0.
    return range.second > length ? range.second - length : 0;
}

void intensity_table(std::uint64_t index, const std::optional<Intensity>& intensity) {
    const std::string id = fmt::format("lane_{}_intensity_table", index);
    if (!ImGui::BeginTable(id.c_str(), 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) return;
    const IntensityCells cells = intensity_cells(intensity);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    gui::label("Sum");
    tooltip_on_hover(kSumTip);
    ImGui::TableNextColumn();
    gui::label("Norm");
    tooltip_on_hover(kNormTip);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    gui::label("Intensity:");
    ImGui::TableNextColumn();
    gui::label(cells.sum);
    tooltip_on_hover(kSumTip);
    ImGui::TableNextColumn();
    gui::label(cells.norm);
    tooltip_on_hover(kNormTip);
    ImGui::EndTable();
}

}  // namespace

IntensityCells intensity_cells(const std::optional<Intensity>& intensity) {
    if (!intensity) return {"N/A", "N/A"};
    const std::optional<double> norm = normalized(*intensity);
    // The sum is printed with fmt's default formatting and the normalised value with two decimals,
    // so 1500 shows as "1500.00".
    return {fmt::format("{}", intensity->adjusted_sum()), norm ? format_real_fixed(*norm, 2) : "N/A"};
}

void LaneEdit::ui() {
    const std::string title = fmt::format("Lane {}", index + 1);
    // ImGuiCond_Always makes the lane's stored flag decide the header's state every frame; a click
    // then flips that flag on the next line.
    ImGui::SetNextItemOpen(lane.settings.is_open, ImGuiCond_Always);
    gui::collapsing_header(title.c_str());
    if (ImGui::IsItemToggledOpen()) lane.settings.is_open = !lane.settings.is_open;
    if (ImGui::BeginPopupContextItem()) {
        if (gui::button("Remove Lane")) {
            // std::exchange clears the callback before calling it, so one LaneEdit reports a
            // removal at most once.
            if (on_remove) std::exchange(on_remove, nullptr)();
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    if (!lane.settings.is_open) return;

    // The title is unique per index, so it keeps the widget ids of different lanes apart.
    ImGui::PushID(title.c_str());
    ImGui::BeginGroup();
    gui::toggle_switch("##is_control", &lane.is_control);
    ImGui::SameLine();
    gui::label("Is Control");
    ImGui::EndGroup();
    tooltip_on_hover(kControlTip);

    if (lane.roi) {
        Region& roi = *lane.roi;
        gui::label("ROI Position:");
        ImGui::SameLine();
        gui::label("x:");
        ImGui::SameLine();
        // The largest allowed x keeps the ROI's full width inside the x range.
        position_field("##x", roi.x, x_range.first, last_start(x_range, roi.width));
        ImGui::SameLine();
        gui::label("y:");
        ImGui::SameLine();
        position_field("##y", roi.y, y_range.first, last_start(y_range, roi.height));
        intensity_table(index, roi.intensity);
    }
    ImGui::PopID();
}

}  // namespace kst
