#include <png.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "platform/image/decode_formats.h"

// libpng reports errors by longjmp out of its calls. The functions that call
// setjmp (`read_header`, `read_rows`) and the functions they call therefore
// hold only trivial locals, none read after a jump; every object with a
// destructor (the file, the png structs, the pixel buffer) lives in
// `decode_png` or `PngReader`, outside the frames the jump crosses.

namespace kst::image_decode {
namespace {

constexpr std::string_view kFormat = "PNG";
// The longest chunk libpng may buffer (text, ICC profile); larger ones are
// skipped with a warning.
constexpr png_alloc_size_t kMaxChunkBytes = 16 * 1024 * 1024;
// The most ancillary chunks libpng keeps before skipping further ones.
constexpr png_uint_32 kMaxCachedChunks = 1000;
constexpr auto kMaxSide = static_cast<png_uint_32>(kMaxDecodedBytes);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The png structs and the message of the error libpng reported, if any.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    int passes = 1;  // 7 for an interlaced image
    char message[256] = "unknown libpng error";

    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp text) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", text);
    png_longjmp(png, 1);
}

// Warnings (a bad CRC in an ancillary chunk, a skipped oversized chunk) do
// not make the pixels wrong; they are dropped instead of printed.
void on_png_warning(png_structp, png_const_charp) {}

// Reads the chunks before the image data and sets the transforms that give
// the output layout. False when libpng reported an error.
bool read_header(PngReader& reader, std::FILE* file) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_init_io(reader.png, file);
    // No side can be longer than the byte limit; the whole size is checked
    // against that limit before any pixel memory is allocated.
    png_set_user_limits(reader.png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(reader.png, kMaxChunkBytes);
    png_set_chunk_cache_max(reader.png, kMaxCachedChunks);
    png_read_info(reader.png, reader.info);
    png_set_expand(reader.png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if constexpr (std::endian::native == std::endian::little) png_set_swap(reader.png);
    reader.passes = png_set_interlace_handling(reader.png);
    return true;
}

// Reads every pass of every row into `pixels`. An interlaced image comes in
// several passes, each of which libpng merges into the rows read so far.
void read_passes(png_structp png, int passes, png_bytep pixels, std::size_t height, std::size_t row_bytes) {
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t y = 0; y < height; ++y) png_read_row(png, pixels + y * row_bytes, nullptr);
    }
}

// Decodes the image into `pixels`, rows of `row_bytes` each. False when
// libpng reported an error or its row size differs from the one allocated.
bool read_rows(PngReader& reader, png_bytep pixels, std::size_t height, std::size_t row_bytes) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_update_info(reader.png, reader.info);
    if (png_get_rowbytes(reader.png, reader.info) != row_bytes) png_error(reader.png, "unexpected row size");
    read_passes(reader.png, reader.passes, pixels, height, row_bytes);
    return true;
}

// The layout the transforms of `read_header` give, from the header alone.
PixelLayout output_layout(png_const_structp png, png_const_infop info) {
    const int color = png_get_color_type(png, info);
    const bool wide = png_get_bit_depth(png, info) == 16;
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    switch (color) {
        case PNG_COLOR_TYPE_GRAY:
            if (trns) return wide ? PixelLayout::GrayAlpha16 : PixelLayout::GrayAlpha8;
            return wide ? PixelLayout::Gray16 : PixelLayout::Gray8;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return wide ? PixelLayout::GrayAlpha16 : PixelLayout::GrayAlpha8;
        case PNG_COLOR_TYPE_PALETTE: return trns ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
        case PNG_COLOR_TYPE_RGB:
            if (trns) return wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8;
            return wide ? PixelLayout::Rgb16 : PixelLayout::Rgb8;
        default: return wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8;
    }
}

// Deflate turns one byte into at most 1032 (a 258-byte match coded in two
// bits), so the image data of a file of n bytes inflates to at most 1032 n
// bytes, and the samples as stored take at least width x height x bits per
// pixel / 8 of them.
constexpr std::uint64_t kMaxInflation = 1032;

// An error when a file of `file_size` bytes cannot hold the stored samples
// of the image its header declares.
std::expected<void, DecodeError> check_file_can_hold(png_const_structp png, png_const_infop info,
                                                    std::uint64_t file_size) {
    const std::uint64_t width = png_get_image_width(png, info);
    const std::uint64_t height = png_get_image_height(png, info);
    const std::uint64_t bits = std::uint64_t{png_get_channels(png, info)} * png_get_bit_depth(png, info);
    // read_header limits each side to kMaxSide (below 2^30) and bits are at
    // most 64, so nothing here can overflow.
    const std::uint64_t stored_bytes = width * height / 8 * bits;
    if (stored_bytes / kMaxInflation > file_size) {
        return fail(kFormat, fmt::format("a file of {} bytes cannot hold the compressed data of a {} x {} image", file_size,
                                         width, height));
    }
    return {};
}

}  // namespace

DecodeResult decode_png(RegularFile file) {
    const std::uint64_t file_size = file.size();
    const int fd = file.release();
    const std::unique_ptr<std::FILE, FileCloser> stream(::fdopen(fd, "rb"));
    if (!stream) {
        ::close(fd);
        return fail(kFormat, fmt::format("cannot read the file: {}", std::strerror(errno)));
    }
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_png_error, on_png_warning);
    if (reader.png) reader.info = png_create_info_struct(reader.png);
    if (!reader.info) return fail(kFormat, "cannot create the libpng reader");
    if (!read_header(reader, stream.get())) return fail(kFormat, reader.message);

    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    const PixelLayout layout = output_layout(reader.png, reader.info);
    const auto bytes = checked_image_bytes(kFormat, width, height, channel_count(layout), bytes_per_sample(layout));
    if (!bytes) return std::unexpected(bytes.error());
    if (auto holds = check_file_can_hold(reader.png, reader.info, file_size); !holds) {
        return std::unexpected(holds.error());
    }

    SampleBuffer samples = new_samples(layout, *bytes);
    const std::size_t row_bytes = std::size_t{width} * channel_count(layout) * bytes_per_sample(layout);
    if (!read_rows(reader, first_byte(samples), height, row_bytes)) return fail(kFormat, reader.message);
    return DecodedImage::make(layout, width, height, std::move(samples));
}

}  // namespace kst::image_decode
