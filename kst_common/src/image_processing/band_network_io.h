#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/image/gray_image.h"

namespace kst::band_network {

// The network's fixed input: one grey plane of 1024 x 1024.
inline constexpr std::uint32_t kInputSide = 1024;
inline constexpr std::int64_t kInputShape[] = {1, 1, kInputSide, kInputSide};

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// The size an image of `width` x `height` is scaled to so that it fits the
// input: both sides times min(1024 / width, 1024 / height) in 32-bit reals,
// rounded half away from zero, saturated to 0 .. 2^32 - 1.
Size scaled_size(std::uint32_t width, std::uint32_t height);

// The input tensor (1024 x 1024 floats, rows first): the scaled image in the
// top-left corner, each pixel divided by 255, zero elsewhere.
std::vector<float> input_tensor(const GrayImage& scaled);

// A band score as a mask byte: clamped to 0 .. 1, times 255, truncated; a
// value that is not a number gives 0.
std::uint8_t score_to_byte(float score);

// The band mask at the scaled size from the network's output (shape `dims`,
// batch 0, channel 1). Pixels outside the output's rows or columns stay 0.
// Nothing when the output is not at least [1, 2, rows, columns] or holds
// fewer values than its shape says.
std::optional<GrayImage> band_mask(std::span<const float> output, std::span<const std::int64_t> dims, Size size);

}  // namespace kst::band_network
