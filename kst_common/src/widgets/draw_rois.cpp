/*
 * Draws one RoiVisual per lane that holds a ROI and collects removal requests from its callbacks
 * and from the Delete key into two index lists. The lists are applied only after the loop, so the
 * lanes are not changed while the visuals that refer to them are drawn; ROI removals run before
 * lane deletions.
 */
#include "widgets/draw_rois.h"

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <string>

#include <fmt/format.h>

#include "models/toast.h"
#include "platform/log/log.h"
#include "widgets/roi_visual.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::widgets::draw_rois";

// The Delete key deletes the last lane wherever the keyboard focus is, but
// not while the user edits text (a number typed into a field), where it
// deletes characters.
bool delete_key_pressed() {
    return !ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false);
}

}  // namespace

bool DrawRois::ui() {
    std::vector<std::uint64_t> roi_removals;
    std::vector<std::uint64_t> lane_deletions;

    // Queues the index of the last lane before the loop; with no lanes nothing is queued.
    if (delete_key_pressed() && !lanes.empty()) {
        log::info(kTarget, "Deleting last lane");
        lane_deletions.push_back(lanes.size() - 1);
    }

    for (std::size_t i = 0; i < lanes.size(); ++i) {
        Lane& lane = lanes[i];
        if (!lane.roi) continue;
        const Region& roi = *lane.roi;
        RoiVisual{
            .id_text = fmt::format("region_{}", i),
            .label = fmt::format("Lane {}", i + 1),
            .lane = lane,
            .on_remove_roi =
                [&, i] {
                    log::info(kTarget, "Removing ROI: {} {} {} {} {}", i, roi.x, roi.y, roi.width, roi.height);
                    roi_removals.push_back(i);
                },
            .on_delete_lane =
                [&, i] {
                    log::info(kTarget, "Deleting lane: {}", i);
                    lane_deletions.push_back(i);
                },
            .transformer = transformer,
            .area = area,
        }
            .ui();
    }

    for (const std::uint64_t i : std::views::reverse(roi_removals)) {
        if (i >= lanes.size()) continue;
        lanes[i].roi.reset();
        toast::add_toast_from_code(ToastCode::RoiRemoved);
    }
    // Indices are taken latest first and each is checked against the current size. For example,
    // with five lanes, Delete queues 4 and lane 1's button then queues 1: 1 is erased first,
    // leaving four lanes, so 4 is skipped.
    for (const std::uint64_t i : std::views::reverse(lane_deletions)) {
        if (i >= lanes.size()) continue;
        lanes.erase(lanes.begin() + static_cast<std::ptrdiff_t>(i));
        toast::add_toast_from_code(ToastCode::LaneRemoved);
    }
    // True when any removal was requested, even one skipped as out of range.
    return !roi_removals.empty() || !lane_deletions.empty();
}

}  // namespace kst
