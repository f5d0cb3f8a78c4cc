#include "platform/image/decode_fixtures.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kst::test {

TempDir::TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "kst_decode_" + std::to_string(::getpid());
    if (info) name += std::string("_") + info->name();
    std::ranges::replace(name, '/', '_');
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// ---- PNG ----

struct PngWriter {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

int png_channels(int color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

// Samples that compress badly, so that even one row fills libpng's output buffer.
unsigned noise(std::size_t i) { return static_cast<unsigned>((i * 2654435761u) >> 16) & 0xFFFF; }

// One byte per sample below 16 bits (packed by libpng), else host-order 16-bit words.
std::vector<unsigned char> png_rows(const PngSpec& spec, std::size_t row_count) {
    const std::size_t per_row = std::size_t{spec.width} * static_cast<std::size_t>(png_channels(spec.color_type));
    std::vector<unsigned char> raw;
    for (std::size_t i = 0; i < per_row * row_count; ++i) {
        const unsigned v = i < spec.samples.size() ? spec.samples[i] : noise(i);
        if (spec.bit_depth == 16) {
            const auto word = static_cast<std::uint16_t>(v);
            raw.insert(raw.end(), reinterpret_cast<const unsigned char*>(&word),
                       reinterpret_cast<const unsigned char*>(&word) + 2);
        } else {
            raw.push_back(static_cast<unsigned char>(v & ((1u << spec.bit_depth) - 1)));
        }
    }
    return raw;
}

// Writes the header, then all rows (`whole`) or just the first row flushed
// into an unfinished image-data chunk.
bool png_write_all(PngWriter& w, std::FILE* file, const PngSpec& spec, png_bytepp rows, bool whole) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(w.png, w.info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.palette_alpha.empty()) {
        png_set_tRNS(w.png, w.info, spec.palette_alpha.data(), static_cast<int>(spec.palette_alpha.size()), nullptr);
    }
    if (spec.trans) png_set_tRNS(w.png, w.info, nullptr, 0, &*spec.trans);
    png_write_info(w.png, w.info);
    if (spec.bit_depth < 8) png_set_packing(w.png);
    if (spec.bit_depth == 16 && std::endian::native == std::endian::little) png_set_swap(w.png);
    if (whole) {
        png_set_interlace_handling(w.png);
        png_write_image(w.png, rows);
        png_write_end(w.png, nullptr);
    } else {
        png_write_row(w.png, rows[0]);
        png_write_flush(w.png);
    }
    return true;
}

void write_png_rows(const std::filesystem::path& path, const PngSpec& spec, bool whole) {
    std::vector<unsigned char> raw = png_rows(spec, whole ? spec.height : 1);
    const std::size_t row_bytes = raw.size() / (whole ? spec.height : 1);
    std::vector<png_bytep> rows;
    for (std::size_t y = 0; y < (whole ? spec.height : 1); ++y) rows.push_back(raw.data() + y * row_bytes);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot create " + path.string());
    PngWriter writer;
    const bool ok = png_write_all(writer, file, spec, rows.data(), whole);
    std::fclose(file);
    if (!ok) throw std::runtime_error("libpng failed to write " + path.string());
}

// ---- TIFF ----

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

void set_tiff_tags(TIFF* tif, const TiffSpec& spec) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, spec.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, spec.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
    if (spec.predictor != PREDICTOR_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, spec.predictor);
    if (!spec.extra_samples.empty()) {
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(spec.extra_samples.size()),
                     spec.extra_samples.data());
    }
    if (!spec.colormap.empty()) {
        const std::size_t n = spec.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, spec.colormap.data(), spec.colormap.data() + n, spec.colormap.data() + 2 * n);
    }
    if (spec.tile != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, spec.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, spec.tile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rows_per_strip);
    }
}

// The samples of a `cols` x `rows` block at (x0, y0), all of them or only
// those of `plane`, in a buffer of `size` bytes whose rows hold `stride_pixels`.
std::vector<unsigned char> block_of(const TiffSpec& spec, std::size_t x0, std::size_t y0, std::size_t cols,
                                    std::size_t rows, std::size_t stride_pixels, int plane, std::size_t size) {
    const std::size_t sb = spec.bits / 8;
    const std::size_t per_pixel = plane < 0 ? spec.samples : 1;
    std::vector<unsigned char> out(size);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t k = 0; k < per_pixel; ++k) {
                const std::size_t sample = plane < 0 ? k : static_cast<std::size_t>(plane);
                const std::size_t from = (((y0 + r) * spec.width + x0 + c) * spec.samples + sample) * sb;
                std::memcpy(&out[((r * stride_pixels + c) * per_pixel + k) * sb], &spec.data[from], sb);
            }
        }
    }
    return out;
}

void write_strips(TIFF* tif, const TiffSpec& spec, std::uint32_t row_limit) {
    const auto line = static_cast<std::size_t>(TIFFScanlineSize64(tif));
    const bool separate = spec.planar == PLANARCONFIG_SEPARATE;
    for (int plane = 0; plane < (separate ? spec.samples : 1); ++plane) {
        for (std::uint32_t y = 0; y < std::min(spec.height, row_limit); ++y) {
            std::vector<unsigned char> row(line);
            if (separate) {
                row = block_of(spec, 0, y, spec.width, 1, spec.width, plane, line);
            } else if (!spec.data.empty()) {
                std::memcpy(row.data(), &spec.data[y * line], line);
            }
            TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane));
        }
    }
}

void write_tiles(TIFF* tif, const TiffSpec& spec) {
    const auto size = static_cast<std::size_t>(TIFFTileSize64(tif));
    const bool separate = spec.planar == PLANARCONFIG_SEPARATE;
    for (int plane = 0; plane < (separate ? spec.samples : 1); ++plane) {
        for (std::uint32_t y = 0; y < spec.height; y += spec.tile) {
            for (std::uint32_t x = 0; x < spec.width; x += spec.tile) {
                auto tile = block_of(spec, x, y, std::min(spec.tile, spec.width - x), std::min(spec.tile, spec.height - y),
                                     spec.tile, separate ? plane : -1, size);
                TIFFWriteTile(tif, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane));
            }
        }
    }
}

void write_tiff_file(const std::filesystem::path& path, const std::vector<TiffSpec>& pages, std::uint32_t row_limit) {
    const std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), pages.front().big_endian ? "wb" : "wl"));
    if (!tif) throw std::runtime_error("cannot create " + path.string());
    for (const TiffSpec& spec : pages) {
        set_tiff_tags(tif.get(), spec);
        if (spec.tile != 0) {
            write_tiles(tif.get(), spec);
        } else {
            write_strips(tif.get(), spec, row_limit);
        }
        TIFFWriteDirectory(tif.get());
    }
}

}  // namespace

void write_png(const std::filesystem::path& path, const PngSpec& spec) { write_png_rows(path, spec, true); }
void write_png_start(const std::filesystem::path& path, const PngSpec& spec) { write_png_rows(path, spec, false); }

void write_tiff(const std::filesystem::path& path, const TiffSpec& spec) { write_tiff_file(path, {spec}, UINT32_MAX); }
void write_tiff_start(const std::filesystem::path& path, const TiffSpec& spec) { write_tiff_file(path, {spec}, 1); }
void write_tiff_pages(const std::filesystem::path& path, const std::vector<TiffSpec>& pages) {
    write_tiff_file(path, pages, UINT32_MAX);
}

void write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, int channels,
                const std::vector<unsigned char>& pixels) {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, pixels.data(), static_cast<int>(width), 0, static_cast<int>(height),
                               channels == 1 ? TJPF_GRAY : TJPF_RGB, &jpeg, &size,
                               channels == 1 ? TJSAMP_GRAY : TJSAMP_444, 100, 0);
    if (rc == 0) write_bytes(path, {jpeg, jpeg + size});
    tjFree(jpeg);
    tjDestroy(tj);
    if (rc != 0) throw std::runtime_error("TurboJPEG failed to write " + path.string());
}

}  // namespace kst::test
