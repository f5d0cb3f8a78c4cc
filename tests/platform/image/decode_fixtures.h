#pragma once

// Small image files for the decoder tests, written with the format libraries'
// own writers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <png.h>
#include <tiffio.h>

namespace kst::test {

struct PngFixture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int color_type = PNG_COLOR_TYPE_GRAY;
    int bit_depth = 8;
    std::vector<unsigned> samples;  // one value per sample, pixels interleaved; noise where missing
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;  // tRNS of a palette image
    std::optional<png_color_16> trans;    // tRNS of a grey or RGB image
    bool interlaced = false;
};

void write_png(const std::filesystem::path& path, const PngFixture& fixture);
// The header of a PNG of any size followed by its first row of image data.
void write_png_start(const std::filesystem::path& path, const PngFixture& fixture);

struct TiffFixture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 8;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint32_t rows_per_strip = 1;
    std::uint32_t tile = 0;  // tile side; 0 for strips
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t predictor = PREDICTOR_NONE;
    std::vector<std::uint16_t> extra_samples;
    std::vector<std::uint16_t> colormap;  // all reds, then all greens, then all blues
    bool big_endian = false;
    std::vector<unsigned char> data;  // rows of pixel-interleaved samples in host order
};

void write_tiff(const std::filesystem::path& path, const TiffFixture& fixture);
// A TIFF directory of any size with only the first row of data written.
void write_tiff_start(const std::filesystem::path& path, const TiffFixture& fixture);
// Appends a second page to write_tiff's output.
void write_tiff_pages(const std::filesystem::path& path, const std::vector<TiffFixture>& pages);

// A JPEG of 8-bit grey (1 channel) or RGB (3 channels) pixels, 4:4:4 at quality 100.
void write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, int channels,
                const std::vector<unsigned char>& pixels);

// The raw bytes of typed samples in host order.
template <typename T>
std::vector<unsigned char> raw_bytes(const std::vector<T>& samples) {
    const auto* first = reinterpret_cast<const unsigned char*>(samples.data());
    return {first, first + samples.size() * sizeof(T)};
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

}  // namespace kst::test
