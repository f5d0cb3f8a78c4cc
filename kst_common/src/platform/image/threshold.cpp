#include "platform/image/threshold.h"

#include <cstddef>
#include <vector>

namespace kst {

GrayImage threshold_binary(const GrayImage& image, std::uint8_t level) {
    const auto in = image.bytes();
    std::vector<std::uint8_t> out(in.size());
    const std::uint8_t* src = in.data();
    std::uint8_t* dst = out.data();
    for (std::size_t i = 0; i < in.size(); ++i) dst[i] = src[i] > level ? 255 : 0;
    return GrayImage::make(image.width, image.height, std::move(out));
}

}  // namespace kst
