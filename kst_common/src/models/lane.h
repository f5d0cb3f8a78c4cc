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

// Feeds the number of lanes, then every lane.
void hash(const std::vector<Lane>& lanes, SipHasher13& hasher);

}  // namespace kst
