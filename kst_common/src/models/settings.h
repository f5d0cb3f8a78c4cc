#pragma once

#include <cstdint>
#include <string_view>

namespace kst {

// The quantification scheme of an image; one value.
enum class QuantificationMethod : std::uint8_t { ReferenceROIExtrapolation = 0 };

// How a lane's background threshold is found; the numbers are the ordinals
// the change-detection hash uses.
enum class BackgroundDetectionMethod : std::uint8_t {
    None = 0,                               // threshold 0
    AutoOtsuImage = 1,                      // Otsu level of the whole grey image
    MedianPixelsAroundROITopAndBottom = 2,  // median of the pixels above and below the ROI
};

std::string_view quantification_method_name(QuantificationMethod method);
std::string_view background_detection_method_name(BackgroundDetectionMethod method);

// Per-image settings.
struct ImageSettings {
    bool invert = true;  // the grey working image is inverted
    QuantificationMethod quantification_method = QuantificationMethod::ReferenceROIExtrapolation;

    friend bool operator==(const ImageSettings&, const ImageSettings&) = default;
};

// Per-lane settings.
struct LaneSettings {
    bool is_open = true;  // the lane's section in the lane table is expanded
    BackgroundDetectionMethod background_detection_method = BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom;

    friend bool operator==(const LaneSettings&, const LaneSettings&) = default;
};

}  // namespace kst
