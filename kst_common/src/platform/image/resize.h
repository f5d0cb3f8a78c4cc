#pragma once

#include <cstdint>

#include "platform/image/gray_image.h"

namespace kst {

// Resamples an 8-bit grey image to `width` x `height` with the Lanczos filter
// of radius 3, separably (rows, then columns). When an axis shrinks, the
// filter is stretched by the scale factor so that every source pixel
// contributes, as image libraries' Lanczos-3 resampling does; results are
// rounded and clamped to 0..255. A zero target size gives an empty image;
// an empty source gives a black image of the target size.
GrayImage resize_lanczos3(const GrayImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace kst
