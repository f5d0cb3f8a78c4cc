#pragma once

// The per-format decoders behind `decode_image_file` and the helpers they
// share. Internal to platform/image.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/image/decode.h"
#include "platform/regular_file.h"

namespace kst::image_decode {

using DecodeResult = std::expected<DecodedImage, DecodeError>;

// The decoded-pixel limit in MiB, for messages.
inline constexpr std::size_t kMaxDecodedMiB = kMaxDecodedBytes / (1024 * 1024);

// Each decoder reads the whole of an opened file, from its start.
DecodeResult decode_png(RegularFile file);
DecodeResult decode_jpeg(RegularFile file);
// `name` only names the file in libtiff's messages.
DecodeResult decode_tiff(RegularFile file, const std::string& name);

// An error whose message names the format: "PNG: <reason>".
std::unexpected<DecodeError> fail(std::string_view format, std::string_view reason);

// The byte count of width x height x channels x bytes_per_sample, or an error
// when it exceeds kMaxDecodedBytes. Overflow-safe for any inputs.
std::expected<std::size_t, DecodeError> checked_image_bytes(std::string_view format, std::uint64_t width,
                                                            std::uint64_t height, std::size_t channels,
                                                            std::size_t bytes_per_sample);

// A buffer of `bytes` bytes in the sample type of `layout`, uninitialised:
// the decoder must write every sample before it returns the image.
SampleBuffer new_samples(PixelLayout layout, std::size_t bytes);
// The first byte of a sample buffer, for the libraries that write raw bytes.
unsigned char* first_byte(SampleBuffer& samples);

}  // namespace kst::image_decode
