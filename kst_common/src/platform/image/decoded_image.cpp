/*
 * Maps each pixel layout to its channels, sample width and name, and builds and compares
 * DecodedImage records. `make` moves the samples into one shared, immutable buffer and asserts
 * that their count fits the size. Equality checks layout and size first, then the samples,
 * comparing float layouts as numbers.
 */
#include "platform/image/decoded_image.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace kst {

std::size_t channel_count(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Gray8:
        case PixelLayout::Gray16: return 1;
        case PixelLayout::GrayAlpha8:
        case PixelLayout::GrayAlpha16: return 2;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgb16:
        case PixelLayout::RgbF32: return 3;
        case PixelLayout::Rgba8:
        case PixelLayout::Rgba16:
        case PixelLayout::RgbaF32: return 4;
    }
    // Reached only for a value outside the named layouts; it falls back to one channel.
    return 1;
}

std::size_t bytes_per_sample(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Gray8:
        case PixelLayout::GrayAlpha8:
        case PixelLayout::Rgb8:
        case PixelLayout::Rgba8: return 1;
        case PixelLayout::Gray16:
        case PixelLayout::GrayAlpha16:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgba16: return 2;
        case PixelLayout::RgbF32:
        case PixelLayout::RgbaF32: return 4;
    }
    return 1;
}

std::string_view layout_name(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::Gray8: return "Gray8";
        case PixelLayout::GrayAlpha8: return "GrayAlpha8";
        case PixelLayout::Rgb8: return "Rgb8";
        case PixelLayout::Rgba8: return "Rgba8";
        case PixelLayout::Gray16: return "Gray16";
        case PixelLayout::GrayAlpha16: return "GrayAlpha16";
        case PixelLayout::Rgb16: return "Rgb16";
        case PixelLayout::Rgba16: return "Rgba16";
        case PixelLayout::RgbF32: return "RgbF32";
        case PixelLayout::RgbaF32: return "RgbaF32";
    }
    return "Gray8";
}

DecodedImage DecodedImage::make(PixelLayout layout, std::uint32_t width, std::uint32_t height,
                                SampleBuffer samples) {
    // Example: Rgb16 at 100 x 50 needs 100 x 50 x 3 = 15000 samples. The assert is checked only in
    // builds without NDEBUG.
    DecodedImage image{layout, width, height, std::make_shared<const SampleBuffer>(std::move(samples))};
    assert(image.sample_count() == std::size_t{width} * height * channel_count(layout) &&
           "sample count must match width x height x channels");
    return image;
}

std::size_t DecodedImage::sample_count() const {
    if (!samples) return 0;
    // Whichever array the variant holds, the result counts samples, not bytes.
    return std::visit([](const auto& v) { return v.size(); }, *samples);
}

bool operator==(const DecodedImage& a, const DecodedImage& b) {
    if (a.layout != b.layout || a.width != b.width || a.height != b.height) return false;
    const bool is_float = bytes_per_sample(a.layout) == 4;
    // Float layouts skip this shortcut: a NaN sample must make an image unequal even to itself.
    if (a.samples == b.samples && !is_float) return true;  // same buffer, no NaN rule to apply
    // A missing buffer counts as zero samples, so this is equal only when the other side is empty
    // too.
    if (!a.samples || !b.samples) return a.sample_count() == b.sample_count();
    if (is_float) {
        const auto fa = a.view<float>();
        const auto fb = b.view<float>();
        // Float `==` makes 0.0 equal -0.0 and a NaN unequal to everything.
        return fa.size() == fb.size() && std::equal(fa.begin(), fa.end(), fb.begin());
    }
    // Variant equality is false when the two buffers hold different sample types.
    return *a.samples == *b.samples;
}

}  // namespace kst
