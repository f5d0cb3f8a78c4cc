/*
 * Turns a grey image into a binary one by comparing each byte with a level: sixteen at a time with
 * vector compares, then the leftover bytes one by one.
 */
#include "platform/image/threshold.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace kst {
namespace {

// Sixteen bytes compared at once; a true lane is all ones, that is 255.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

void threshold_bytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t count, std::uint8_t level) {
    std::size_t i = 0;
    for (; i + sizeof(Bytes16) <= count; i += sizeof(Bytes16)) {
        Bytes16 v;
        std::memcpy(&v, src + i, sizeof v);
        // Gives the same 255 / 0 as the scalar tail, so the result does not depend on where the
        // vector part ends.
        const Bytes16 out = reinterpret_cast<Bytes16>(v > level);
        std::memcpy(dst + i, &out, sizeof out);
    }
    for (; i < count; ++i) dst[i] = src[i] > level ? 255 : 0;
}

}  // namespace

GrayImage threshold_binary(const GrayImage& image, std::uint8_t level) {
    const auto in = image.bytes();
    // These bytes start unwritten; `threshold_bytes` writes every one of them.
    GrayBytes out(in.size());
    threshold_bytes(in.data(), out.data(), in.size(), level);
    return GrayImage::make(image.width, image.height, std::move(out));
}

}  // namespace kst
