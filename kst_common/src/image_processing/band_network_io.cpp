/*
 * Converts between grey images and the band network's tensors: scaled_size gives the fit size,
 * input_tensor pads the scaled image into the fixed input, and band_mask reads channel 1 of the
 * output back as mask bytes through score_to_byte. Zero sizes, not-a-number values and short
 * outputs give zeros or nothing instead of out-of-range values.
 */
#include "image_processing/band_network_io.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kst::band_network {
namespace {

std::uint32_t round_saturating(float v) {
    // Not-a-number and non-positive values give 0; the float of 2^32 - 1 rounds up to 2^32, so the
    // limit test catches every value too big for the cast.
    if (std::isnan(v) || v <= 0.0F) return 0;
    const float r = std::round(v);
    if (r >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(r);
}

}  // namespace

Size scaled_size(std::uint32_t width, std::uint32_t height) {
    const float side = static_cast<float>(kInputSide);
    const float sx = side / static_cast<float>(width);
    const float sy = side / static_cast<float>(height);
    // For 2048 x 1024, s is min(0.5, 1) = 0.5, giving 1024 x 512; a zero width makes sx infinite,
    // so s comes from the height.
    const float s = std::isnan(sx) ? sy : std::min(sx, sy);
    return Size{round_saturating(static_cast<float>(width) * s), round_saturating(s * static_cast<float>(height))};
}

std::vector<float> input_tensor(const GrayImage& scaled) {
    std::vector<float> tensor(std::size_t{kInputSide} * kInputSide, 0.0F);
    if (scaled.width == 0 || scaled.height == 0 || scaled.bytes().empty()) return tensor;
    // Of a larger image, only the top-left 1024 x 1024 is copied.
    const std::uint32_t rows = std::min(scaled.height, kInputSide);
    const std::uint32_t cols = std::min(scaled.width, kInputSide);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const auto row = scaled.row(y);
        float* dst = tensor.data() + std::size_t{y} * kInputSide;
        for (std::uint32_t x = 0; x < cols; ++x) dst[x] = static_cast<float>(row[x]) / 255.0F;
    }
    return tensor;
}

std::uint8_t score_to_byte(float score) {
    if (std::isnan(score)) return 0;
    return static_cast<std::uint8_t>(std::clamp(score, 0.0F, 1.0F) * 255.0F);
}

std::optional<GrayImage> band_mask(std::span<const float> output, std::span<const std::int64_t> dims, Size size) {
    if (dims.size() < 4 || dims[0] < 1 || dims[1] < 2 || dims[2] < 0 || dims[3] < 0) return std::nullopt;
    for (std::size_t i = 4; i < dims.size(); ++i) {
        if (dims[i] != 1) return std::nullopt;
    }
    const auto rows = static_cast<std::size_t>(dims[2]);
    const auto cols = static_cast<std::size_t>(dims[3]);
    const std::size_t plane = rows * cols;
    if (output.size() < 2 * plane) return std::nullopt;
    // Values run batch, channel, row, column, so channel 1 of batch 0 starts one plane in.
    const std::span<const float> band = output.subspan(plane, plane);  // batch 0, channel 1
    GrayBytes mask(std::size_t{size.width} * size.height, 0);
    const std::size_t h = std::min<std::size_t>(size.height, rows);
    const std::size_t w = std::min<std::size_t>(size.width, cols);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) mask[y * size.width + x] = score_to_byte(band[y * cols + x]);
    }
    return GrayImage::make(size.width, size.height, std::move(mask));
}

}  // namespace kst::band_network
