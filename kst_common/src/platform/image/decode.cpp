#include "platform/image/decode.h"

#include <algorithm>
#include <cctype>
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
    for (const std::uint64_t factor : {width, height, std::uint64_t{channels}, std::uint64_t{bytes_per_sample}}) {
        if (factor != 0 && total > kMaxDecodedBytes / factor) {
            return fail(format, fmt::format("a {} x {} image of {} bytes per pixel exceeds the {} MiB limit "
                                            "of decoded pixel data",
                                            width, height, channels * bytes_per_sample, kMaxDecodedMiB));
        }
        total *= factor;
    }
    return static_cast<std::size_t>(total);
}

SampleBuffer zeroed_samples(PixelLayout layout, std::size_t bytes) {
    switch (bytes_per_sample(layout)) {
        case 2: return std::vector<std::uint16_t>(bytes / 2);
        case 4: return std::vector<float>(bytes / 4);
        default: return std::vector<std::uint8_t>(bytes);
    }
}

unsigned char* first_byte(SampleBuffer& samples) {
    return std::visit([](auto& v) { return reinterpret_cast<unsigned char*>(v.data()); }, samples);
}

}  // namespace image_decode

namespace {

std::string lower_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace

std::expected<DecodedImage, DecodeError> decode_image_file(const std::filesystem::path& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".png") return image_decode::decode_png(path);
    if (ext == ".jpg" || ext == ".jpeg") return image_decode::decode_jpeg(path);
    if (ext == ".tif" || ext == ".tiff") return image_decode::decode_tiff(path);
    return std::unexpected(DecodeError{fmt::format("no image decoder for the extension \"{}\"", ext)});
}

}  // namespace kst
