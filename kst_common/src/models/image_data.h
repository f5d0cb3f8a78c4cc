#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image_processing/image_processor.h"
#include "models/lane.h"
#include "models/settings.h"
#include "platform/optional_box.h"
#include "platform/siphash.h"

namespace kst {

// The load states of an image's pixels.
namespace image_load_state {
inline constexpr std::uint8_t not_tried = 0;
inline constexpr std::uint8_t loading = 1;
inline constexpr std::uint8_t loaded = 2;
inline constexpr std::uint8_t failed = 3;
}  // namespace image_load_state

// One image of the workspace: five stored fields, then five run-time fields
// that are neither stored nor hashed.
struct ImageData {
    std::string name = "Unnamed";
    std::filesystem::path rel_path;  // relative to the workspace; identifies the image
    // A full separate copy of the loading-control image, refreshed by
    // matching rel_path; never a reference into the experiment's list.
    OptionalBox<ImageData> associated_control_image;
    ImageSettings settings;
    std::vector<Lane> lanes;

    std::optional<std::filesystem::path> base_path;  // the workspace folder, set by the scan
    std::optional<ImageProcessor> processor;          // the decoded pixels, while decoded
    std::uint8_t load_state = image_load_state::not_tried;
    bool odd_width_toggle = false;   // side of the odd pixel at the next width change
    bool odd_height_toggle = false;  // the same for height changes

    // All ten fields, the run-time ones included.
    friend bool operator==(const ImageData&, const ImageData&) = default;
};

// Feeds name, rel_path, the control copy (recursively), invert and the lanes;
// the run-time fields are not fed, so decoding never changes the hash.
void hash(const ImageData& image, SipHasher13& hasher);

}  // namespace kst
