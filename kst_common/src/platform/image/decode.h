#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "platform/image/decoded_image.h"

namespace kst {

// The most pixel data a decode may produce: 512 MiB. A larger image is
// refused before any pixel buffer is allocated.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t{512} * 1024 * 1024;

struct DecodeError {
    std::string message;
};

// Decodes the image file at `path`, choosing the decoder by the lower-cased
// extension (png, jpg, jpeg, tif, tiff); the content is not sniffed. Every
// malformed, truncated or oversized file gives an error, never a crash.
std::expected<DecodedImage, DecodeError> decode_image_file(const std::filesystem::path& path);

}  // namespace kst
