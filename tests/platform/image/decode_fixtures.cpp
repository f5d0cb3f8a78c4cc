/*
 * Writes PNG, TIFF and JPEG test files through libpng, libtiff and TurboJPEG from the fixture
 * descriptions of the header. For PNG, the rows are built in one byte buffer, a row table is
 * pointed into it, and the table is handed to libpng inside a setjmp guard. For TIFF, each page's
 * tags are set first; then strips are filled one scanline at a time, or tiles one block at a time,
 * copying samples out of the fixture's interleaved data and repeating per plane when planes are
 * separate. The start variants stop after the first row, so a file can declare a large image while
 * holding almost no data.
 */
#include "platform/image/decode_fixtures.h"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kst::test {

// Reads the whole file into memory; a file that cannot be opened gives an empty vector, since the
// stream iterator is at its end at once.
std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates the file and rewrites it with exactly these bytes, with no text-mode translation.
void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// ---- PNG ----

struct PngWriter {
    // Creates the libpng write and info structures together and destroys both when the object goes
    // out of scope, so they are freed whether writing succeeded or libpng jumped back with an
    // error.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// Samples per pixel for a PNG colour type; grey and palette images have one.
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
std::vector<unsigned char> png_rows(const PngFixture& fixture, std::size_t row_count) {
    // Values come from fixture.samples in order and from noise once it runs out, so a fixture with
    // no samples becomes all noise and a very wide one need not list its samples.
    const std::size_t per_row = std::size_t{fixture.width} * static_cast<std::size_t>(png_channels(fixture.color_type));
    std::vector<unsigned char> raw;
    for (std::size_t i = 0; i < per_row * row_count; ++i) {
        const unsigned v = i < fixture.samples.size() ? fixture.samples[i] : noise(i);
        // 16-bit words are stored in host order here; png_write_all asks libpng to swap them on
        // little-endian hosts, because PNG stores them big-endian.
        if (fixture.bit_depth == 16) {
            const auto word = static_cast<std::uint16_t>(v);
            raw.insert(raw.end(), reinterpret_cast<const unsigned char*>(&word),
                       reinterpret_cast<const unsigned char*>(&word) + 2);
        } else {
            // Lower depths keep only their low bits (at depth 2, a value of 7 becomes 3), and
            // png_set_packing later packs these one-per-byte samples into shared bytes.
            raw.push_back(static_cast<unsigned char>(v & ((1u << fixture.bit_depth) - 1)));
        }
    }
    return raw;
}

// Writes the header, then all rows (`whole`) or just the first row flushed
// into an unfinished image-data chunk.
bool png_write_all(PngWriter& w, std::FILE* file, const PngFixture& fixture, png_bytepp rows, bool whole) {
    // libpng reports errors by jumping back to this point, which then returns false; no object
    // with a destructor is created in this function after it.
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, fixture.width, fixture.height, fixture.bit_depth, fixture.color_type,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!fixture.palette.empty())
        png_set_PLTE(w.png, w.info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
    if (!fixture.palette_alpha.empty()) {
        png_set_tRNS(w.png, w.info, fixture.palette_alpha.data(), static_cast<int>(fixture.palette_alpha.size()),
                     nullptr);
    }
    // For grey or RGB images, tRNS names one colour to treat as transparent; the palette form
    // above gives alpha per palette entry instead.
    if (fixture.trans) png_set_tRNS(w.png, w.info, nullptr, 0, &*fixture.trans);
    png_write_info(w.png, w.info);
    if (fixture.bit_depth < 8) png_set_packing(w.png);
    if (fixture.bit_depth == 16 && std::endian::native == std::endian::little) png_set_swap(w.png);
    // Writing the whole image goes through png_write_image, which, with interlace handling on,
    // runs the seven Adam7 passes for interlaced fixtures. The start variant writes one row and
    // flushes, so the compressed data so far reaches the file without an end chunk.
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

void write_png_rows(const std::filesystem::path& path, const PngFixture& fixture, bool whole) {
    // The start variant builds a single row whatever the declared height, so a header of a huge
    // image costs one row of memory.
    std::vector<unsigned char> raw = png_rows(fixture, whole ? fixture.height : 1);
    // All rows have the same length, so one row's size is the buffer size divided by the number of
    // rows built.
    const std::size_t row_bytes = raw.size() / (whole ? fixture.height : 1);
    std::vector<png_bytep> rows;
    for (std::size_t y = 0; y < (whole ? fixture.height : 1); ++y) rows.push_back(raw.data() + y * row_bytes);
    // C stdio is used because png_init_io takes a FILE*. The file is closed on both paths before
    // any error is thrown.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot create " + path.string());
    PngWriter writer;
    const bool ok = png_write_all(writer, file, fixture, rows.data(), whole);
    std::fclose(file);
    if (!ok) throw std::runtime_error("libpng failed to write " + path.string());
}

// ---- TIFF ----

struct TiffCloser {
    // Lets unique_ptr close the TIFF, which also writes out anything still pending, on every exit
    // including exceptions.
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

void set_tiff_tags(TIFF* tif, const TiffFixture& fixture) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, fixture.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, fixture.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, fixture.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, fixture.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, fixture.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, fixture.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, fixture.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, fixture.compression);
    if (fixture.predictor != PREDICTOR_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, fixture.predictor);
    if (!fixture.extra_samples.empty()) {
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(fixture.extra_samples.size()),
                     fixture.extra_samples.data());
    }
    if (!fixture.colormap.empty()) {
        // The colormap holds n reds, then n greens, then n blues, so the three channel pointers
        // all point into one vector.
        const std::size_t n = fixture.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, fixture.colormap.data(), fixture.colormap.data() + n,
                     fixture.colormap.data() + 2 * n);
    }
    // A non-zero tile side makes the page use square tiles of that side; otherwise it uses strips
    // of rows_per_strip rows.
    if (fixture.tile != 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, fixture.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, fixture.tile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, fixture.rows_per_strip);
    }
}

// The samples of a `cols` x `rows` block at (x0, y0), all of them or only
// those of `plane`, in a buffer of `size` bytes whose rows hold `stride_pixels`.
std::vector<unsigned char> block_of(const TiffFixture& fixture, std::size_t x0, std::size_t y0, std::size_t cols,
                                    std::size_t rows, std::size_t stride_pixels, int plane, std::size_t size) {
    // Bytes per sample. This path handles only separate planes and tiles, whose fixtures use
    // whole-byte samples.
    const std::size_t sb = fixture.bits / 8;
    const std::size_t per_pixel = plane < 0 ? fixture.samples : 1;
    // The output is zero-filled to size, so the parts of an edge tile outside the image stay zero.
    std::vector<unsigned char> out(size);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            for (std::size_t k = 0; k < per_pixel; ++k) {
                const std::size_t sample = plane < 0 ? k : static_cast<std::size_t>(plane);
                // Offset of sample number `sample` of pixel (x0 + c, y0 + r) in the interleaved
                // data. For a 20-wide 8-bit RGB image, the green sample of pixel (17, 1) is at (1
                // * 20 + 17) * 3 + 1 = byte 112.
                const std::size_t from = (((y0 + r) * fixture.width + x0 + c) * fixture.samples + sample) * sb;
                // Destination rows are stride_pixels wide (the tile side for tiles), so a partial
                // edge tile still keeps full-width rows.
                std::memcpy(&out[((r * stride_pixels + c) * per_pixel + k) * sb], &fixture.data[from], sb);
            }
        }
    }
    return out;
}

void write_strips(TIFF* tif, const TiffFixture& fixture, std::uint32_t row_limit) {
    // Scanline size as libtiff computes it from the tags already set; with separate planes it
    // covers one plane's row.
    const auto line = static_cast<std::size_t>(TIFFScanlineSize64(tif));
    const bool separate = fixture.planar == PLANARCONFIG_SEPARATE;
    for (int plane = 0; plane < (separate ? fixture.samples : 1); ++plane) {
        // A row_limit of 1 writes only the first row of each plane, leaving the rest of the
        // declared strips unwritten.
        for (std::uint32_t y = 0; y < std::min(fixture.height, row_limit); ++y) {
            std::vector<unsigned char> row(line);
            if (separate) {
                row = block_of(fixture, 0, y, fixture.width, 1, fixture.width, plane, line);
            } else if (!fixture.data.empty()) {
                std::memcpy(row.data(), &fixture.data[y * line], line);
            }
            // The plane argument selects the sample plane with separate planes and is 0 otherwise.
            TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(plane));
        }
    }
}

void write_tiles(TIFF* tif, const TiffFixture& fixture) {
    const auto size = static_cast<std::size_t>(TIFFTileSize64(tif));
    const bool separate = fixture.planar == PLANARCONFIG_SEPARATE;
    for (int plane = 0; plane < (separate ? fixture.samples : 1); ++plane) {
        // Tiles go in raster order within each plane. At the right and bottom edges the copied
        // block shrinks to what remains; for example, a width of 20 with side 16 gives a second
        // tile of 4 columns.
        for (std::uint32_t y = 0; y < fixture.height; y += fixture.tile) {
            for (std::uint32_t x = 0; x < fixture.width; x += fixture.tile) {
                auto tile =
                    block_of(fixture, x, y, std::min(fixture.tile, fixture.width - x),
                             std::min(fixture.tile, fixture.height - y), fixture.tile, separate ? plane : -1, size);
                TIFFWriteTile(tif, tile.data(), x, y, 0, static_cast<std::uint16_t>(plane));
            }
        }
    }
}

void write_tiff_file(const std::filesystem::path& path, const std::vector<TiffFixture>& pages,
                     std::uint32_t row_limit) {
    // Byte order is chosen once for the whole file from the first page: mode "wb" writes
    // big-endian, "wl" little-endian.
    const std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), pages.front().big_endian ? "wb" : "wl"));
    if (!tif) throw std::runtime_error("cannot create " + path.string());
    for (const TiffFixture& fixture : pages) {
        set_tiff_tags(tif.get(), fixture);
        if (fixture.tile != 0) {
            write_tiles(tif.get(), fixture);
        } else {
            write_strips(tif.get(), fixture, row_limit);
        }
        // Each page's directory is closed before the next page's tags are set, giving one
        // directory per fixture.
        TIFFWriteDirectory(tif.get());
    }
}

}  // namespace

void write_png(const std::filesystem::path& path, const PngFixture& fixture) { write_png_rows(path, fixture, true); }
void write_png_start(const std::filesystem::path& path, const PngFixture& fixture) {
    write_png_rows(path, fixture, false);
}

void write_tiff(const std::filesystem::path& path, const TiffFixture& fixture) {
    // UINT32_MAX as the row limit writes every row; the start variant passes 1 and writes only row
    // 0.
    write_tiff_file(path, {fixture}, UINT32_MAX);
}
void write_tiff_start(const std::filesystem::path& path, const TiffFixture& fixture) {
    write_tiff_file(path, {fixture}, 1);
}
void write_tiff_pages(const std::filesystem::path& path, const std::vector<TiffFixture>& pages) {
    write_tiff_file(path, pages, UINT32_MAX);
}

void write_jpeg(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, int channels,
                const std::vector<unsigned char>& pixels) {
    // A pitch of 0 means the rows are tightly packed, width times channels bytes each.
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, pixels.data(), static_cast<int>(width), 0, static_cast<int>(height),
                               channels == 1 ? TJPF_GRAY : TJPF_RGB, &jpeg, &size,
                               channels == 1 ? TJSAMP_GRAY : TJSAMP_444, 100, 0);
    // The bytes are written only on success; the buffer and handle are released on both paths
    // before any error is thrown.
    if (rc == 0) write_bytes(path, {jpeg, jpeg + size});
    tjFree(jpeg);
    tjDestroy(tj);
    if (rc != 0) throw std::runtime_error("TurboJPEG failed to write " + path.string());
}

}  // namespace kst::test
