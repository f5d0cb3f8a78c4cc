#include "image_processing/embedded_model.h"

// Defined in embedded_model.S, which includes the model file.
extern "C" const std::byte kst_band_detection_model_begin[];
extern "C" const std::byte kst_band_detection_model_end[];

namespace kst {

std::span<const std::byte> embedded_band_detection_model() {
    return {kst_band_detection_model_begin, kst_band_detection_model_end};
}

}  // namespace kst
