#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "models/region.h"
#include "models/settings.h"
#include "platform/siphash.h"

namespace kst {

// One lane of an image; lane i holds ROI i, lane 0 is the reference lane.
struct Lane {
    bool is_control = false;  // an internal control lane
    LaneSettings settings;
    std::uint32_t background_threshold = 0;  // grey level 0..255 of the last calculation
    std::optional<Region> roi;

    friend bool operator==(const Lane&, const Lane&) = default;
};

// True when both lists have as many lanes and hold ROIs at the same
// positions: what a loading-control image must share with the image it
// normalises.
bool same_roi_layout(const std::vector<Lane>& a, const std::vector<Lane>& b);

// Feeds the number of lanes, then every lane.
void hash(const std::vector<Lane>& lanes, SipHasher13& hasher);

}  // namespace kst
