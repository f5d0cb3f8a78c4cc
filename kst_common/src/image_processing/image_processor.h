#pragma once

#include "platform/image/decoded_image.h"
#include "platform/image/gray_image.h"

namespace kst {

// The pixels of one decoded image: the image as the decoder gave it and the
// 8-bit grey working copy that band finding and measurement read. Both are
// shared immutable buffers, so copies are cheap; changing the inversion
// builds a new grey buffer.
struct ImageProcessor {
    DecodedImage image;
    GrayImage gray_image;

    // Takes the decoded image and makes the grey copy, inverted when `invert`.
    ImageProcessor(DecodedImage decoded, bool invert);

    // Rebuilds the grey copy from the decoded image for a new `invert` value.
    void update_invert_state(bool invert);

    friend bool operator==(const ImageProcessor&, const ImageProcessor&) = default;
};

}  // namespace kst
