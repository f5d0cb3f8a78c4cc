#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/pixel_memory.h"

namespace kst {

// The bytes of a grey image, in pixel memory. `GrayBytes(n)` leaves the
// bytes unwritten, for code that writes every one of them.
using GrayBytes = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

// An 8-bit single-channel image, one byte per pixel, rows top to bottom.
// The bytes are immutable and shared: copies never duplicate pixels; an
// operation that changes pixels builds a new buffer.
struct GrayImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const GrayBytes> pixels;

    // Takes the bytes over; their count must be width x height.
    static GrayImage make(std::uint32_t width, std::uint32_t height, GrayBytes bytes);
    // The same with a copy of bytes held elsewhere (images built in code).
    template <typename Allocator>
    static GrayImage make(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t, Allocator>& bytes) {
        return make(width, height, GrayBytes(bytes.begin(), bytes.end()));
    }

    [[nodiscard]] std::span<const std::uint8_t> bytes() const {
        return pixels ? std::span<const std::uint8_t>(*pixels) : std::span<const std::uint8_t>{};
    }
    [[nodiscard]] std::span<const std::uint8_t> row(std::uint32_t y) const {
        return bytes().subspan(std::size_t{y} * width, width);
    }
    [[nodiscard]] std::uint8_t at(std::uint32_t x, std::uint32_t y) const {
        return (*pixels)[std::size_t{y} * width + x];
    }

    friend bool operator==(const GrayImage& a, const GrayImage& b);
};

}  // namespace kst
