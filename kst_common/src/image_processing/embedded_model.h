#pragma once

#include <cstddef>
#include <span>

namespace kst {

// The bytes of the band detection model (ONNX) built into the program.
std::span<const std::byte> embedded_band_detection_model();

}  // namespace kst
