#include "models/settings.h"

namespace kst {

std::string_view quantification_method_name(QuantificationMethod) { return "ReferenceROIExtrapolation"; }

std::string_view background_detection_method_name(BackgroundDetectionMethod method) {
    switch (method) {
        case BackgroundDetectionMethod::None: return "None";
        case BackgroundDetectionMethod::AutoOtsuImage: return "AutoOtsuImage";
        case BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom: return "MedianPixelsAroundROITopAndBottom";
    }
    return "None";
}

}  // namespace kst
