#pragma once

#include <cstdint>

#include "platform/image/gray_image.h"

namespace kst {

// The Otsu level of an 8-bit grey image over its 256-bin histogram. Each
// level t that splits the pixels into two non-empty classes (at most t,
// above t) scores n1 x n2 x (mean1 - mean2)^2 in 64-bit reals; the result is
// the best-scoring level, the smallest of several equal ones, and 0 when no
// level splits the image (an empty image or a single grey value).
std::uint8_t otsu_level(const GrayImage& image);

}  // namespace kst
