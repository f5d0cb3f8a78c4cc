#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/guarded.h"
#include "platform/notation/reader.h"
#include "platform/notation/writer.h"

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

// A feature that can be switched on and off.
enum class Feature : std::uint8_t {
    AiBandDetection = 0,  // band finding uses the segmentation network when it is loaded
};

std::string_view feature_name(Feature feature);

// The feature switches; a feature absent from the map counts as off.
struct GlobalAppSettings {
    std::map<Feature, bool> features{{Feature::AiBandDetection, true}};

    // (features:{AiBandDetection:true})
    [[nodiscard]] notation::Status serialize(notation::Writer& writer) const;
    // Fields left out take the defaults; a repeated field and a key that is
    // not a feature name fail; within the map the later entry wins.
    static notation::Result<GlobalAppSettings> deserialize(notation::Reader& reader);

    friend bool operator==(const GlobalAppSettings&, const GlobalAppSettings&) = default;
};

// GlobalAppSettings { features: {AiBandDetection: true} }
std::string to_log_text(const GlobalAppSettings& settings);

// The process-wide feature switches, made from the defaults on first use.
// Every access only tries the lock and goes on without it when it is busy.
Guarded<GlobalAppSettings>& GLOBAL_APP_SETTINGS();

namespace settings {

// The feature's switch; false when the lock is busy or the feature absent.
bool feature_enabled(Feature feature);
// Sets the feature's switch; does nothing when the lock is busy.
void set_feature_enabled(Feature feature, bool enabled);

}  // namespace settings
}  // namespace kst

template <>
struct fmt::formatter<kst::GlobalAppSettings> : fmt::formatter<std::string_view> {
    auto format(const kst::GlobalAppSettings& v, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(kst::to_log_text(v), ctx);
    }
};
