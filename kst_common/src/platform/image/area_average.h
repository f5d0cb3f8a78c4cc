#pragma once

#include <cstdint>

#include "platform/image/gray_image.h"

namespace kst {

// Shrinks an 8-bit grey image to `width` x `height` by the exact area
// average: every output pixel is the mean of the source pixels it covers,
// each weighted by the part of it that lies inside, rounded to nearest
// (halves up). The axes shrink independently. A target larger than the
// source along an axis keeps the source's size there; a zero target or an
// empty source gives an empty image.
GrayImage area_average(const GrayImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace kst
