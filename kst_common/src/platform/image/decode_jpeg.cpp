#include <turbojpeg.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/image/decode_formats.h"

namespace kst::image_decode {
namespace {

constexpr std::string_view kFormat = "JPEG";

struct TjDestroyer {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// The whole file. A JPEG file larger than the decoded-pixel limit cannot
// hold an image within it, so it is refused before it is read.
std::expected<std::string, DecodeError> read_file(RegularFile& file) {
    if (file.size() > kMaxDecodedBytes) {
        return fail(kFormat, fmt::format("the file is larger than the {} MiB limit", kMaxDecodedMiB));
    }
    auto bytes = file.read_all(kMaxDecodedBytes);
    if (!bytes) return fail(kFormat, fmt::format("cannot read the file: {}", bytes.error().text()));
    return std::move(*bytes);
}

}  // namespace

DecodeResult decode_jpeg(RegularFile file) {
    const auto read = read_file(file);
    if (!read) return std::unexpected(read.error());
    const auto* data = reinterpret_cast<const unsigned char*>(read->data());
    const auto size = static_cast<unsigned long>(read->size());
    const std::unique_ptr<void, TjDestroyer> tj(tjInitDecompress());
    if (!tj) return fail(kFormat, tjGetErrorStr2(nullptr));

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colorspace) != 0) {
        return fail(kFormat, tjGetErrorStr2(tj.get()));
    }
    const bool grey = colorspace == TJCS_GRAY;
    const PixelLayout layout = grey ? PixelLayout::Gray8 : PixelLayout::Rgb8;
    const auto bytes = checked_image_bytes(kFormat, static_cast<std::uint32_t>(width),
                                           static_cast<std::uint32_t>(height), channel_count(layout), 1);
    if (!bytes) return std::unexpected(bytes.error());

    // A warning (premature end of data, a corrupt segment) stops the decode:
    // a damaged image must never be measured as if it were whole.
    constexpr int kFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    SampleArray<std::uint8_t> pixels(*bytes);
    if (tjDecompress2(tj.get(), data, size, pixels.data(), width, 0, height,
                      grey ? TJPF_GRAY : TJPF_RGB, kFlags) != 0) {
        return fail(kFormat, tjGetErrorStr2(tj.get()));
    }
    return DecodedImage::make(layout, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                              std::move(pixels));
}

}  // namespace kst::image_decode
