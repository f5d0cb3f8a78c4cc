/*
 * Chooses a decoder from the file's lower-cased extension, opens the path as a regular file and
 * moves it into the PNG, JPEG or TIFF decoder. Also holds the helpers those decoders share: error
 * messages prefixed with the format name, an overflow-checked byte count for the pixel data, and
 * sample buffers typed by layout.
 */
#include "platform/image/decode.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "platform/image/decode_formats.h"

namespace kst {
namespace image_decode {

std::unexpected<DecodeError> fail(std::string_view format, std::string_view reason) {
    return std::unexpected(DecodeError{fmt::format("{}: {}", format, reason)});
}

std::expected<std::size_t, DecodeError> checked_image_bytes(std::string_view format, std::uint64_t width,
                                                            std::uint64_t height, std::size_t channels,
                                                            std::size_t bytes_per_sample) {
    // Each partial product stays at or below the limit, so none can overflow.
    std::uint64_t total = 1;
    // Example: width 100000, height 100000. After the width, total is 100000; at the height,
    // 100000 > 536870912 / 100000 = 5368, so the image is refused before anything is multiplied.
    for (const std::uint64_t factor : {width, height, std::uint64_t{channels}, std::uint64_t{bytes_per_sample}}) {
        // Comparing with the limit divided by the factor, rather than multiplying first, is what
        // prevents overflow; a zero factor skips the test and makes the total zero.
        if (factor != 0 && total > kMaxDecodedBytes / factor) {
            return fail(format, fmt::format("a {} x {} image of {} bytes per pixel exceeds the {} MiB limit "
                                            "of decoded pixel data",
                                            width, height, channels * bytes_per_sample, kMaxDecodedMiB));
        }
        total *= factor;
    }
    return static_cast<std::size_t>(total);
}

// The element count is the byte count divided by the sample size, so 1000 bytes with 2-byte
// samples give 500 uint16 samples; any other sample size gets a byte array.
SampleBuffer new_samples(PixelLayout layout, std::size_t bytes) {
    switch (bytes_per_sample(layout)) {
        case 2: return SampleArray<std::uint16_t>(bytes / 2);
        case 4: return SampleArray<float>(bytes / 4);
        default: return SampleArray<std::uint8_t>(bytes);
    }
}

unsigned char* first_byte(SampleBuffer& samples) {
    // Each alternative's data() pointer is reinterpreted as bytes, so callers need not know the
    // sample type.
    return std::visit([](auto& v) { return reinterpret_cast<unsigned char*>(v.data()); }, samples);
}

}  // namespace image_decode

namespace {

std::string lower_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // Each char is passed as unsigned char because std::tolower is undefined for negative values;
    // ".JPG" becomes ".jpg".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

enum class Format { Png, Jpeg, Tiff };

std::optional<Format> format_of(std::string_view ext) {
    if (ext == ".png") return Format::Png;
    if (ext == ".jpg" || ext == ".jpeg") return Format::Jpeg;
    if (ext == ".tif" || ext == ".tiff") return Format::Tiff;
    return std::nullopt;
}

std::string_view format_name(Format format) {
    switch (format) {
        case Format::Png: return "PNG";
        case Format::Jpeg: return "JPEG";
        case Format::Tiff: return "TIFF";
    }
    // Reached only for a value outside the enumerators, so that every path returns.
    return "";
}

}  // namespace

std::expected<DecodedImage, DecodeError> decode_image_file(const std::filesystem::path& path) {
    const std::string ext = lower_extension(path);
    const std::optional<Format> format = format_of(ext);
    if (!format) return std::unexpected(DecodeError{fmt::format("no image decoder for the extension \"{}\"", ext)});
    // Only a regular file is read, and the open never blocks: a FIFO named
    // like an image would otherwise hang the UI thread, and a device could be
    // read without end.
    auto file = RegularFile::open(path);
    if (!file) {
        return image_decode::fail(format_name(*format), fmt::format("cannot open the file: {}", file.error().text()));
    }
    // The opened file is moved into the decoder, which reads it from its start.
    switch (*format) {
        case Format::Png: return image_decode::decode_png(std::move(*file));
        case Format::Jpeg: return image_decode::decode_jpeg(std::move(*file));
        case Format::Tiff: return image_decode::decode_tiff(std::move(*file), path.string());
    }
    return std::unexpected(DecodeError{"unreachable"});
}

}  // namespace kst
