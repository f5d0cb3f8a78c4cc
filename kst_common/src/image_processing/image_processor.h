#pragma once

#include <vector>

#include "platform/image/contour.h"
#include "platform/image/decoded_image.h"
#include "platform/image/gray_image.h"
#include "platform/onnx/onnx_runtime.h"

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

    // The band outlines the segmentation network finds in the grey copy: the
    // copy is scaled to fit the network's 1024 x 1024 input, the band scores
    // come back as a mask that is scaled to the image's size, thresholded at
    // 128 and handed to extract_bands_from_binary. Any failure gives no
    // outlines. The caller holds the model's lock for the whole call.
    [[nodiscard]] std::vector<Contour> find_bands_ai(onnx::Session& session) const;

    friend bool operator==(const ImageProcessor&, const ImageProcessor&) = default;
};

}  // namespace kst
