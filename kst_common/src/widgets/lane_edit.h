#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "models/intensity.h"
#include "models/lane.h"

namespace kst {

// One lane's section of the lane table: a collapsible header "Lane N"
// (whose open state is stored with the lane) with a "Remove Lane" context
// menu, the control-lane switch, the ROI's position and its measured sum
// and normalised value.
struct LaneEdit {
    std::pair<std::uint64_t, std::uint64_t> x_range;  // 0 to the image width
    std::pair<std::uint64_t, std::uint64_t> y_range;  // 0 to the image height
    Lane& lane;
    std::uint64_t index;  // the lane's position in the image's list
    // Asks the tool panel to remove this lane; runs at most once.
    std::function<void()> on_remove;

    void ui();
};

// The lane table's two values of a ROI's intensity: the sum without
// background as a whole number, and the normalised value with two decimals
// (or "N/A" when there is nothing to normalise to); "N/A" for both without
// an intensity.
struct IntensityCells {
    std::string sum;
    std::string norm;
};
IntensityCells intensity_cells(const std::optional<Intensity>& intensity);

}  // namespace kst
