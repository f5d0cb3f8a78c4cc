/*
 * Builds grey images on shared buffers and compares them by size, then by content.
 */
#include "platform/image/gray_image.h"

#include <algorithm>
#include <cassert>

namespace kst {

GrayImage GrayImage::make(std::uint32_t width, std::uint32_t height, GrayBytes bytes) {
    assert(bytes.size() == std::size_t{width} * height && "gray image needs width x height bytes");
    return GrayImage{width, height, std::make_shared<const GrayBytes>(std::move(bytes))};
}

bool operator==(const GrayImage& a, const GrayImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    // A shared buffer, or two null buffers, proves the contents are equal without reading any
    // bytes.
    if (a.pixels == b.pixels) return true;
    const auto ba = a.bytes();
    const auto bb = b.bytes();
    return std::ranges::equal(ba, bb);
}

}  // namespace kst
