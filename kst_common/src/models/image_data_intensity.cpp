// Background thresholds, band intensities and normalisation factors.
#include <algorithm>
#include <optional>
#include <vector>

#include "models/image_data.h"
#include "platform/image/otsu.h"
#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::models::image_data";
// Rows above and below a ROI that its median background is taken from.
constexpr std::uint32_t kMedianBandThickness = 3;

// The intensity of a lane's ROI, if it has one.
const Intensity* measured(const Lane& lane) {
    return lane.roi && lane.roi->intensity ? &*lane.roi->intensity : nullptr;
}
Intensity* measured(Lane& lane) { return lane.roi && lane.roi->intensity ? &*lane.roi->intensity : nullptr; }

bool uses_otsu(const Lane& lane) {
    return lane.roi && lane.settings.background_detection_method == BackgroundDetectionMethod::AutoOtsuImage;
}

std::uint8_t background_threshold(const Lane& lane, const GrayImage& image, std::uint8_t otsu) {
    switch (lane.settings.background_detection_method) {
        case BackgroundDetectionMethod::None: return 0;
        case BackgroundDetectionMethod::AutoOtsuImage: return otsu;
        case BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom:
            return lane.roi->get_surrounding_pixels(image, kMedianBandThickness).median_top_bottom();
    }
    return 0;
}

// Loading factors from the control lanes' stored raw sums (not recalculated,
// not background-subtracted), and from them the control lanes' loading
// adjusted inverse sums, copied into every measured lane.
void apply_loading_control(std::vector<Lane>& lanes, const ImageData& control) {
    std::vector<std::optional<std::uint32_t>> control_values;
    control_values.reserve(control.lanes.size());
    for (const Lane& lane : control.lanes) {
        const Intensity* v = measured(lane);
        control_values.push_back(v ? std::optional(v->raw_summed) : std::nullopt);
    }
    const auto factors = Intensity::calc_loading_control_factors(std::move(control_values));
    std::vector<double> adjusted_internal;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        Intensity* v = measured(lanes[i]);
        if (!v) continue;
        v->loading_factor = factors[i];
        if (lanes[i].is_control && v->loading_factor) {
            adjusted_internal.push_back(1.0 / (*v->loading_factor * v->adjusted_sum()));
        }
    }
    for (Lane& lane : lanes) {
        if (Intensity* v = measured(lane)) v->loading_adjusted_internal_factors = adjusted_internal;
    }
}

// The inverse adjusted sums of the control lanes, copied into every measured
// lane. A sum of 0 gives positive infinity.
void apply_internal_controls(std::vector<Lane>& lanes) {
    std::vector<double> internal;
    for (const Lane& lane : lanes) {
        const Intensity* v = measured(lane);
        if (lane.is_control && v) internal.push_back(1.0 / v->adjusted_sum());
    }
    for (Lane& lane : lanes) {
        if (Intensity* v = measured(lane)) v->internal_factors = internal;
    }
}

}  // namespace

void ImageData::calc_intensities() {
    log::debug(kTarget, "Calculating intensities");
    if (!processor) return;
    const GrayImage& gray = processor->gray_image;
    // The Otsu level is a pass over the whole image: only made when a lane uses it.
    const std::uint8_t otsu = std::ranges::any_of(lanes, uses_otsu) ? otsu_level(gray) : 0;
    for (Lane& lane : lanes) {
        if (!lane.roi) continue;
        const std::uint8_t threshold = background_threshold(lane, gray, otsu);
        lane.background_threshold = threshold;
        lane.roi->calc_intensity(gray, threshold);
    }

    log::debug(kTarget, "Normalizing intensities for {}", name);
    if (associated_control_image) {
        if (same_roi_layout(associated_control_image->lanes, lanes)) {
            apply_loading_control(lanes, *associated_control_image);
        } else {
            log::warn(kTarget, "Loading control {} does not match {}", associated_control_image->name, name);
        }
    }
    apply_internal_controls(lanes);
}

}  // namespace kst
