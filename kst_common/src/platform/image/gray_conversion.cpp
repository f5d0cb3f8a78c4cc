/*
 * Converts a decoded image of any supported layout to 8-bit grey, optionally inverted. `to_gray8`
 * picks one per-pixel function for each layout and hands it to `convert`. `convert` steps through
 * the samples with a stride equal to the channel count, so alpha samples are never read. Integer
 * colour goes through fixed-point weights that sum to 10000, 16-bit results are then scaled to a
 * byte, and float colour is weighted in doubles, clamped and scaled.
 */
#include "platform/image/gray_conversion.h"

#include <cmath>
#include <cstdint>

namespace kst {
namespace {

constexpr std::uint32_t kWeightR = 2126;
constexpr std::uint32_t kWeightG = 7152;
constexpr std::uint32_t kWeightB = 722;
constexpr std::uint32_t kWeightSum = 10000;

// Maps 0..65535 onto 0..255, rounded to nearest (257 is 65535 / 255): 65535 gives 65663 / 257 =
// 255, 128 gives 0, and 129 gives 1.
std::uint8_t reduce16(std::uint32_t v) { return static_cast<std::uint8_t>((v + 128) / 257); }

std::uint8_t reduce_float(double v) {
    // Zero and negative values also give 0.
    if (!(v > 0.0)) return 0;  // also NaN
    if (v >= 1.0) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0));
}

template <typename T>
std::uint32_t luma(const T* p) {
    // Integer samples are promoted to 32 bits, and even 10000 x 65535 fits. The division
    // truncates: (255, 0, 0) gives 2126 x 255 / 10000 = 54.
    return (kWeightR * p[0] + kWeightG * p[1] + kWeightB * p[2]) / kWeightSum;
}

// One pass over all pixels: `pixel_to_gray` maps the samples of a pixel to a
// grey byte; inversion is decided outside the loop so both loops vectorise.
template <typename T, typename F>
GrayBytes convert(std::span<const T> samples, std::size_t channels, std::size_t pixels, bool invert,
                  F pixel_to_gray) {
    GrayBytes out(pixels);
    const T* p = samples.data();
    if (invert) {
        // The inversion is applied after each pixel is reduced to a byte, so 255 - v stays within
        // 0..255.
        for (std::size_t i = 0; i < pixels; ++i) out[i] = static_cast<std::uint8_t>(255 - pixel_to_gray(p + i * channels));
    } else {
        for (std::size_t i = 0; i < pixels; ++i) out[i] = pixel_to_gray(p + i * channels);
    }
    return out;
}

}  // namespace

GrayImage to_gray8(const DecodedImage& image, bool invert) {
    // Multiplied in size_t, so a large width x height cannot wrap around 32 bits.
    const std::size_t pixels = std::size_t{image.width} * image.height;
    const std::size_t channels = channel_count(image.layout);
    // With no pixels there are no samples to read, and the result keeps the width and height.
    if (pixels == 0) return GrayImage::make(image.width, image.height, {});
    GrayBytes out;
    switch (image.layout) {
        case PixelLayout::Gray8:
        case PixelLayout::GrayAlpha8:
            out = convert(image.view<std::uint8_t>(), channels, pixels, invert, [](const std::uint8_t* p) { return *p; });
            break;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgba8:
            out = convert(image.view<std::uint8_t>(), channels, pixels, invert,
                          [](const std::uint8_t* p) { return static_cast<std::uint8_t>(luma(p)); });
            break;
        case PixelLayout::Gray16:
        case PixelLayout::GrayAlpha16:
            out = convert(image.view<std::uint16_t>(), channels, pixels, invert,
                          [](const std::uint16_t* p) { return reduce16(*p); });
            break;
        case PixelLayout::Rgb16:
        case PixelLayout::Rgba16:
            out = convert(image.view<std::uint16_t>(), channels, pixels, invert,
                          [](const std::uint16_t* p) { return reduce16(luma(p)); });
            break;
        case PixelLayout::RgbF32:
        case PixelLayout::RgbaF32:
            out = convert(image.view<float>(), channels, pixels, invert, [](const float* p) {
                // Weighted in double rather than through `luma`, so fractions survive until
                // `reduce_float`. A grey of 0.5 gives 127.5, which rounds to 128.
                const double l = (kWeightR * double{p[0]} + kWeightG * double{p[1]} + kWeightB * double{p[2]}) / kWeightSum;
                return reduce_float(l);
            });
            break;
    }
    return GrayImage::make(image.width, image.height, std::move(out));
}

}  // namespace kst
