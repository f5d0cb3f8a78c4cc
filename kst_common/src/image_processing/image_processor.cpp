#include "image_processing/image_processor.h"

#include <utility>

#include "platform/image/gray_conversion.h"

namespace kst {

ImageProcessor::ImageProcessor(DecodedImage decoded, bool invert)
    : image(std::move(decoded)), gray_image(to_gray8(image, invert)) {}

void ImageProcessor::update_invert_state(bool invert) { gray_image = to_gray8(image, invert); }

}  // namespace kst
