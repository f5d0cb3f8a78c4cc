/*
 * Builds in-memory test fixtures: image records already decoded to 8-bit grey pixels, bare ROI
 * rectangles, and lanes holding a given region.
 */
#include "support/decoded_images.h"

#include <utility>

namespace kst::test {

ImageData decoded_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels,
                        const std::string& name) {
    ImageData image;
    image.name = name;
    image.rel_path = name;
    // Inversion is off, so the processor's grey copy equals the given pixels.
    image.settings.invert = false;
    image.processor.emplace(DecodedImage::make(PixelLayout::Gray8, width, height, std::move(pixels)), false);
    image.load_state = ImageLoadState::Loaded;
    return image;
}

ImageData decoded_image(std::uint32_t width, std::uint32_t height, std::uint8_t fill) {
    // width is widened to size_t before the product, so width times height cannot overflow 32
    // bits.
    return decoded_image(width, height, std::vector<std::uint8_t>(std::size_t{width} * height, fill));
}

Region roi(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    Region region;
    region.x = x;
    region.y = y;
    region.width = width;
    region.height = height;
    return region;
}

Lane lane_with(Region region) {
    Lane lane;
    lane.roi = std::move(region);
    return lane;
}

}  // namespace kst::test
