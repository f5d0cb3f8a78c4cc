#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include "platform/image/sample_array.h"

namespace kst {

// The pixel layouts a decoder returns.
enum class PixelLayout {
    Gray8,
    GrayAlpha8,
    Rgb8,
    Rgba8,
    Gray16,
    GrayAlpha16,
    Rgb16,
    Rgba16,
    RgbF32,
    RgbaF32,
};

// Samples per pixel of a layout (1 to 4).
std::size_t channel_count(PixelLayout layout);
// Bytes per sample of a layout (1, 2 or 4).
std::size_t bytes_per_sample(PixelLayout layout);
std::string_view layout_name(PixelLayout layout);

// Samples of one decoded image, rows top to bottom, channels interleaved.
using SampleBuffer = std::variant<SampleArray<std::uint8_t>, SampleArray<std::uint16_t>, SampleArray<float>>;

// An image as the decoder returned it. The samples are immutable and shared:
// copying the record never copies pixels.
struct DecodedImage {
    PixelLayout layout = PixelLayout::Gray8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const SampleBuffer> samples;

    // Takes the samples over; their count must be width x height x channels.
    static DecodedImage make(PixelLayout layout, std::uint32_t width, std::uint32_t height,
                             SampleBuffer samples);

    [[nodiscard]] std::size_t sample_count() const;
    // The samples in their stored type; empty when the type does not match.
    template <typename T>
    [[nodiscard]] std::span<const T> view() const {
        if (!samples) return {};
        const auto* array = std::get_if<SampleArray<T>>(samples.get());
        return array ? std::span<const T>(array->data(), array->size()) : std::span<const T>{};
    }

    // Same layout, size and samples; floats compare as numbers (0.0 equals
    // -0.0, a NaN is unequal to everything, itself included).
    friend bool operator==(const DecodedImage& a, const DecodedImage& b);
};

}  // namespace kst
