#pragma once

#include <vector>

#include "platform/image/contour.h"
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

    // The band outlines of a binary image (0 background, anything else
    // foreground): every 8-connected group of 6 or more equal pixels becomes
    // the convex hull of its pixels. The order of the outlines is arbitrary;
    // callers must not rely on it.
    static std::vector<Contour> extract_bands_from_binary(const GrayImage& binary);

    friend bool operator==(const ImageProcessor&, const ImageProcessor&) = default;
};

}  // namespace kst
