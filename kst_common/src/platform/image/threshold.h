#pragma once

#include <cstdint>

#include "platform/image/gray_image.h"

namespace kst {

// The binary image of `image` at `level`: every pixel greater than the level
// becomes 255, every other pixel 0. Same width and height.
GrayImage threshold_binary(const GrayImage& image, std::uint8_t level);

}  // namespace kst
