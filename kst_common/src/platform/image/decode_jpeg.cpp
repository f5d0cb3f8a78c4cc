#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "platform/image/decode_formats.h"

namespace kst::image_decode {
namespace {

constexpr std::string_view kFormat = "JPEG";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct TjDestroyer {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// The whole file. A JPEG file larger than the decoded-pixel limit cannot
// hold an image within it, so it is refused before it is read.
std::expected<std::vector<unsigned char>, DecodeError> read_file(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return fail(kFormat, fmt::format("cannot open the file: {}", std::strerror(errno)));
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return fail(kFormat, fmt::format("cannot read the file size: {}", ec.message()));
    if (size > kMaxDecodedBytes) {
        return fail(kFormat, fmt::format("the file is larger than the {} MiB limit", kMaxDecodedMiB));
    }
    std::vector<unsigned char> bytes(size);
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return fail(kFormat, "cannot read the whole file");
    }
    return bytes;
}

}  // namespace

DecodeResult decode_jpeg(const std::filesystem::path& path) {
    const auto data = read_file(path);
    if (!data) return std::unexpected(data.error());
    const std::unique_ptr<void, TjDestroyer> tj(tjInitDecompress());
    if (!tj) return fail(kFormat, tjGetErrorStr2(nullptr));

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data->data(), data->size(), &width, &height, &subsampling, &colorspace) != 0) {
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
    std::vector<std::uint8_t> pixels(*bytes);
    if (tjDecompress2(tj.get(), data->data(), data->size(), pixels.data(), width, 0, height,
                      grey ? TJPF_GRAY : TJPF_RGB, kFlags) != 0) {
        return fail(kFormat, tjGetErrorStr2(tj.get()));
    }
    return DecodedImage::make(layout, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                              std::move(pixels));
}

}  // namespace kst::image_decode
