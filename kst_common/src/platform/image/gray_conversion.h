#pragma once

#include "platform/image/decoded_image.h"
#include "platform/image/gray_image.h"

namespace kst {

// The 8-bit grey copy of a decoded image with the ITU-R BT.709 luma weights:
// grey keeps its values, colour is (2126 R + 7152 G + 722 B) / 10000
// truncated, alpha is dropped, 16-bit results become (v + 128) / 257 and
// float results (clamped to 0..1) x 255 rounded. With `invert`, every byte v
// becomes 255 - v in the same pass.
GrayImage to_gray8(const DecodedImage& image, bool invert);

}  // namespace kst
