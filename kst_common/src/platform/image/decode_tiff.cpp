#include <tiffio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "platform/image/decode_formats.h"

// The first directory of a TIFF file is read in one of two ways. The forms a
// gel image comes in (8/16-bit unsigned or 32-bit float grey, grey with
// alpha, RGB, RGBA; strips or tiles; contiguous or separate planes) are read
// strip by strip or tile by tile into the output layout, sizes checked here
// against the image size. Every other form libtiff can convert (palette,
// 1-bit, YCbCr, CMYK, ...) goes through its RGBA reader into Rgba8.

namespace kst::image_decode {
namespace {

constexpr std::string_view kFormat = "TIFF";

// The first error libtiff reported since the file was opened (or, when the
// open failed, during the open).
struct TiffMessages {
    std::string error;
};

int on_tiff_error(TIFF*, void* user_data, const char* module, const char* format, va_list args) {
    auto& messages = *static_cast<TiffMessages*>(user_data);
    if (messages.error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        messages.error = module ? fmt::format("{}: {}", module, text) : std::string(text);
    }
    return 1;  // handled: nothing goes on to libtiff's global handler (stderr)
}

// Warnings (an unknown tag, an odd but readable field) do not make the
// pixels wrong; they are dropped instead of printed.
int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// An open file with its messages; the handle closes before the messages go.
struct TiffFile {
    TiffMessages messages;
    std::unique_ptr<TIFF, TiffCloser> handle;
    std::uint64_t size = 0;  // bytes, when opened

    [[nodiscard]] std::string reason(std::string_view fallback) const {
        return messages.error.empty() ? std::string(fallback) : messages.error;
    }
};

// Opens the file through libtiff, which then owns (and closes) the descriptor.
void open_tiff(RegularFile& regular, const std::string& name, TiffFile& file) {
    file.size = regular.size();
    const std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_tiff_error, &file.messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_tiff_warning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxDecodedBytes));
    file.handle.reset(TIFFFdOpenExt(regular.fd(), name.c_str(), "r", options.get()));
    if (!file.handle) return;  // the descriptor stays ours and closes with `regular`
    (void)regular.release();
    file.messages.error.clear();
}

// The tags that decide how the pixels are read.
struct TiffForm {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = 0xFFFF;  // none given
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    bool tiled = false;
};

TiffForm read_form(TIFF* tif) {
    TiffForm form;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &form.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &form.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &form.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &form.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &form.format);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &form.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &form.planar);
    form.tiled = TIFFIsTiled(tif) != 0;
    return form;
}

// Refuses, before any pixel memory is allocated, a file that cannot hold
// the image it declares: every strip or tile must lie inside the file, and
// an uncompressed one must hold all its samples. (Compressed data has no
// lower bound on its size that holds for every codec.)
std::expected<void, std::string> check_stored_blocks(TiffFile& file, const TiffForm& form) {
    TIFF* tif = file.handle.get();
    const std::uint64_t file_size = file.size;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const std::string_view kind = form.tiled ? "tile" : "strip";
    const std::uint32_t count = form.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    const std::uint64_t strips_per_plane =
        rows_per_strip == 0 ? 1 : (std::uint64_t{form.height} + rows_per_strip - 1) / rows_per_strip;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
        const std::uint64_t bytes = TIFFGetStrileByteCount(tif, i);
        if (bytes == 0 || offset > file_size || bytes > file_size - offset) {
            return std::unexpected(fmt::format("{} {} ({} bytes at {}) does not lie inside the file of {} bytes", kind,
                                               i, bytes, offset, file_size));
        }
        if (compression != COMPRESSION_NONE) continue;
        std::uint64_t needed = 0;
        if (form.tiled) {
            needed = TIFFTileSize64(tif);
        } else {
            const std::uint64_t first_row = (i % strips_per_plane) * rows_per_strip;
            const std::uint64_t rows = std::min<std::uint64_t>(rows_per_strip, form.height - std::min<std::uint64_t>(first_row, form.height));
            needed = TIFFVStripSize64(tif, static_cast<std::uint32_t>(rows));
        }
        if (bytes < needed) {
            return std::unexpected(fmt::format("{} {} holds {} bytes, fewer than the {} bytes of its uncompressed samples",
                                               kind, i, bytes, needed));
        }
    }
    return {};
}

// How stored samples become output samples: output channel c takes stored
// sample `source[c]` of the same pixel.
struct DirectPlan {
    PixelLayout layout;
    std::array<std::uint16_t, 4> source;
    bool min_is_white;  // grey stored as 0 = white, turned into 0 = black
};

constexpr std::array<std::uint16_t, 4> kIdentity{0, 1, 2, 3};
constexpr std::array<std::uint16_t, 4> kGreyToColour{0, 0, 0, 1};  // float grey (+ alpha) as RGB(A)

std::optional<DirectPlan> grey_plan(const TiffForm& form) {
    const bool white = form.photometric == PHOTOMETRIC_MINISWHITE;
    const bool alpha = form.samples == 2;
    if (form.bits == 8 && form.format == SAMPLEFORMAT_UINT) {
        return DirectPlan{alpha ? PixelLayout::GrayAlpha8 : PixelLayout::Gray8, kIdentity, white};
    }
    if (form.bits == 16 && form.format == SAMPLEFORMAT_UINT) {
        return DirectPlan{alpha ? PixelLayout::GrayAlpha16 : PixelLayout::Gray16, kIdentity, white};
    }
    if (form.bits == 32 && form.format == SAMPLEFORMAT_IEEEFP && !white) {
        return DirectPlan{alpha ? PixelLayout::RgbaF32 : PixelLayout::RgbF32, kGreyToColour, false};
    }
    return std::nullopt;
}

std::optional<DirectPlan> colour_plan(const TiffForm& form) {
    const bool alpha = form.samples == 4;
    if (form.bits == 8 && form.format == SAMPLEFORMAT_UINT) {
        return DirectPlan{alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8, kIdentity, false};
    }
    if (form.bits == 16 && form.format == SAMPLEFORMAT_UINT) {
        return DirectPlan{alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16, kIdentity, false};
    }
    if (form.bits == 32 && form.format == SAMPLEFORMAT_IEEEFP) {
        return DirectPlan{alpha ? PixelLayout::RgbaF32 : PixelLayout::RgbF32, kIdentity, false};
    }
    return std::nullopt;
}

// The plan for the forms read directly; none for the rest.
std::optional<DirectPlan> direct_plan(const TiffForm& form) {
    const bool grey = form.photometric == PHOTOMETRIC_MINISBLACK || form.photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && (form.samples == 1 || form.samples == 2)) return grey_plan(form);
    if (form.photometric == PHOTOMETRIC_RGB && (form.samples == 3 || form.samples == 4)) return colour_plan(form);
    return std::nullopt;
}

// The output pixels and how stored samples map onto them.
struct Target {
    unsigned char* pixels;
    std::size_t width;
    std::size_t channels;
    std::size_t sample_bytes;
    std::array<std::uint16_t, 4> source;

    [[nodiscard]] std::size_t pixel_bytes() const { return channels * sample_bytes; }
    [[nodiscard]] bool identity() const {
        return std::equal(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(channels), kIdentity.begin());
    }
};

// One decoded strip or tile: `cols` x `rows` pixels placed at (x0, y0), each
// pixel holding `count` stored samples starting with sample `first`; rows are
// `stride` bytes apart.
struct Block {
    const unsigned char* data;
    std::size_t stride;
    std::size_t x0, y0, cols, rows;
    std::size_t first, count;
};

template <std::size_t N>
void place_samples(const Target& target, const Block& block) {
    for (std::size_t r = 0; r < block.rows; ++r) {
        unsigned char* dst = target.pixels + ((block.y0 + r) * target.width + block.x0) * target.channels * N;
        const unsigned char* src = block.data + r * block.stride;
        for (std::size_t c = 0; c < target.channels; ++c) {
            if (target.source[c] < block.first || target.source[c] >= block.first + block.count) continue;
            const std::size_t k = target.source[c] - block.first;
            for (std::size_t x = 0; x < block.cols; ++x) {
                std::memcpy(dst + (x * target.channels + c) * N, src + (x * block.count + k) * N, N);
            }
        }
    }
}

void place_block(const Target& target, const Block& block) {
    if (block.count == target.channels && target.identity()) {
        const std::size_t row_bytes = block.cols * target.pixel_bytes();
        for (std::size_t r = 0; r < block.rows; ++r) {
            std::memcpy(target.pixels + ((block.y0 + r) * target.width + block.x0) * target.pixel_bytes(),
                        block.data + r * block.stride, row_bytes);
        }
        return;
    }
    switch (target.sample_bytes) {
        case 1: place_samples<1>(target, block); break;
        case 2: place_samples<2>(target, block); break;
        default: place_samples<4>(target, block); break;
    }
}

// What one strip or tile holds: the planes and the samples of each.
struct Planes {
    std::size_t count;      // 1, or the samples per pixel when stored plane by plane
    std::size_t per_pixel;  // samples per pixel within one plane
};

Planes planes_of(const TiffForm& form) {
    if (form.planar == PLANARCONFIG_SEPARATE && form.samples > 1) return {form.samples, 1};
    return {1, form.samples};
}

std::expected<void, std::string> read_strips(TiffFile& file, const TiffForm& form, const Target& target) {
    TIFF* tif = file.handle.get();
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    if (rows_per_strip == 0) return std::unexpected("rows per strip is 0");
    const std::size_t strip_rows = std::min(rows_per_strip, form.height);
    const Planes planes = planes_of(form);
    const std::size_t row_bytes = std::size_t{form.width} * planes.per_pixel * target.sample_bytes;
    const bool in_place = planes.count == 1 && target.identity() && planes.per_pixel == target.channels;
    SampleArray<unsigned char> scratch(in_place ? 0 : strip_rows * row_bytes);
    for (std::size_t plane = 0; plane < planes.count; ++plane) {
        for (std::size_t y0 = 0; y0 < form.height; y0 += strip_rows) {
            const std::uint32_t strip =
                TIFFComputeStrip(tif, static_cast<std::uint32_t>(y0), static_cast<std::uint16_t>(plane));
            if (strip >= TIFFNumberOfStrips(tif)) return std::unexpected(fmt::format("strip {} is missing", strip));
            const std::size_t rows = std::min(strip_rows, form.height - y0);
            unsigned char* dst = in_place ? target.pixels + y0 * row_bytes : scratch.data();
            const auto want = static_cast<tmsize_t>(rows * row_bytes);
            if (TIFFReadEncodedStrip(tif, strip, dst, want) != want) {
                return std::unexpected(fmt::format("strip {}: {}", strip, file.reason("too little data")));
            }
            if (!in_place) place_block(target, {dst, row_bytes, 0, y0, form.width, rows, plane, planes.per_pixel});
        }
    }
    return {};
}

std::expected<void, std::string> read_tiles(TiffFile& file, const TiffForm& form, const Target& target) {
    TIFF* tif = file.handle.get();
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height);
    if (tile_width == 0 || tile_height == 0) return std::unexpected("the tile size is 0");
    const Planes planes = planes_of(form);
    const auto tile_bytes =
        checked_image_bytes(kFormat, tile_width, tile_height, planes.per_pixel, target.sample_bytes);
    if (!tile_bytes) return std::unexpected(fmt::format("the tile size exceeds the {} MiB limit", kMaxDecodedMiB));
    SampleArray<unsigned char> scratch(*tile_bytes);
    const std::size_t stride = std::size_t{tile_width} * planes.per_pixel * target.sample_bytes;
    for (std::size_t plane = 0; plane < planes.count; ++plane) {
        for (std::size_t y0 = 0; y0 < form.height; y0 += tile_height) {
            for (std::size_t x0 = 0; x0 < form.width; x0 += tile_width) {
                const std::uint32_t tile =
                    TIFFComputeTile(tif, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), 0,
                                    static_cast<std::uint16_t>(plane));
                if (tile >= TIFFNumberOfTiles(tif)) return std::unexpected(fmt::format("tile {} is missing", tile));
                const auto want = static_cast<tmsize_t>(*tile_bytes);
                if (TIFFReadEncodedTile(tif, tile, scratch.data(), want) != want) {
                    return std::unexpected(fmt::format("tile {}: {}", tile, file.reason("too little data")));
                }
                const std::size_t cols = std::min<std::size_t>(tile_width, form.width - x0);
                const std::size_t rows = std::min<std::size_t>(tile_height, form.height - y0);
                place_block(target, {scratch.data(), stride, x0, y0, cols, rows, plane, planes.per_pixel});
            }
        }
    }
    return {};
}

// Turns grey stored with 0 as white into 0 as black; alpha stays. Only
// integer samples are stored that way here.
template <typename T>
void invert_grey(SampleArray<T>& samples, std::size_t channels) {
    if constexpr (std::is_integral_v<T>) {
        constexpr T kMax = std::numeric_limits<T>::max();
        for (std::size_t i = 0; i < samples.size(); i += channels) samples[i] = static_cast<T>(kMax - samples[i]);
    }
}

DecodeResult read_direct(TiffFile& file, const TiffForm& form, const DirectPlan& plan) {
    const std::size_t channels = channel_count(plan.layout);
    const std::size_t sample_bytes = bytes_per_sample(plan.layout);
    const auto bytes = checked_image_bytes(kFormat, form.width, form.height, channels, sample_bytes);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto stored = check_stored_blocks(file, form); !stored) return fail(kFormat, stored.error());
    SampleBuffer samples = new_samples(plan.layout, *bytes);
    if (*bytes > 0) {
        const Target target{first_byte(samples), form.width, channels, sample_bytes, plan.source};
        const auto read = form.tiled ? read_tiles(file, form, target) : read_strips(file, form, target);
        if (!read) return fail(kFormat, read.error());
        if (plan.min_is_white) std::visit([&](auto& v) { invert_grey(v, channels); }, samples);
    }
    return DecodedImage::make(plan.layout, form.width, form.height, std::move(samples));
}

// The forms read through libtiff's RGBA reader, 8 bits per channel.
DecodeResult read_rgba(TiffFile& file, const TiffForm& form) {
    TIFF* tif = file.handle.get();
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tif, why)) return fail(kFormat, fmt::format("unsupported sample layout: {}", why));
    const auto bytes = checked_image_bytes(kFormat, form.width, form.height, 4, 1);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto stored = check_stored_blocks(file, form); !stored) return fail(kFormat, stored.error());
    SampleArray<std::uint8_t> pixels(*bytes);
    // libtiff writes one 32-bit word per pixel with red in the low byte: in
    // memory on a little-endian host, the bytes R, G, B, A.
    if (*bytes > 0 &&
        !TIFFReadRGBAImageOriented(tif, form.width, form.height, reinterpret_cast<std::uint32_t*>(pixels.data()),
                                   ORIENTATION_TOPLEFT, 1)) {
        return fail(kFormat, file.reason("cannot convert the image to RGBA"));
    }
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < pixels.size(); i += 4) std::reverse(pixels.begin() + i, pixels.begin() + i + 4);
    }
    return DecodedImage::make(PixelLayout::Rgba8, form.width, form.height, std::move(pixels));
}

}  // namespace

DecodeResult decode_tiff(RegularFile regular, const std::string& name) {
    TiffFile file;
    open_tiff(regular, name, file);
    if (!file.handle) return fail(kFormat, file.reason("cannot open the file"));
    const TiffForm form = read_form(file.handle.get());
    if (const auto plan = direct_plan(form)) return read_direct(file, form, *plan);
    return read_rgba(file, form);
}

}  // namespace kst::image_decode
