// Decoding a file plus its 8-bit grey working copy, beside a memcpy of the
// decoded bytes. Synthetic 4000 x 3000 images (16-bit grey TIFF, 8-bit RGB
// PNG, 8-bit RGB JPEG as a camera writes it) are written to a temporary
// folder at first use; with --input=PATH the given file is decoded in place
// of the TIFF and the PNG and JPEG pairs are not run.

#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/image/decode.h"
#include "platform/image/gray_conversion.h"

namespace kst::bench {
namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;

// A gel-like scene: a smooth background, a few dark bands, some noise.
std::uint16_t scene(std::uint32_t x, std::uint32_t y) {
    // The pixel value rises by 3 per column and by 2 per row from 40000. At the far corner (3999,
    // 2999) that is 40000 + 11997 + 5998 = 57995 before the noise is added.
    std::uint32_t v = 40000 + x * 3 + y * 2;
    // Dark bands fall in every other 250-pixel column strip and in the third of each five
    // 120-pixel row strips (y 240 to 359, 840 to 959, and so on). The value starts at 40000 or
    // more, so subtracting 25000 cannot wrap.
    if ((x / 250) % 2 == 1 && (y / 120) % 5 == 2) v -= 25000;
    // Noise: both products wrap in 32 bits, and the shift keeps the top 10 bits of their XOR, so
    // this adds 0 to 1023.
    v += (x * 2654435761u ^ y * 40503u) >> 22;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 65535));
}

std::filesystem::path synthetic_folder() {
    // The folder is shared between runs and between processes; create_directories does nothing
    // when it already exists.
    const auto dir = std::filesystem::temp_directory_path() / "kst_bench_decode";
    std::filesystem::create_directories(dir);
    return dir;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

std::filesystem::path write_tiff_gray16() {
    const auto path = synthetic_folder() / "gray16.tif";
    // The deleter runs only for a non-null handle, so a failed open throws without calling
    // TIFFClose. A successful file is closed on return or on any later exception.
    const std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "w"));
    if (!tif) throw std::runtime_error("cannot write " + path.string());
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // A row count of 0 asks libtiff for its default estimate of rows per strip.
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));
    std::vector<std::uint16_t> row(kWidth);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) row[x] = scene(x, y);
        // Rows are written in order, y 0 to 2999, into sample plane 0, the only one for a
        // single-channel image.
        TIFFWriteScanline(tif.get(), row.data(), y, 0);
    }
    return path;
}

// The scene in colour, 8 bits per channel.
std::vector<std::uint8_t> rgb8_scene() {
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 3);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            // The colour scene keeps the top byte of the grey scene, for example 57995 >> 8 = 226.
            // That gives green 226 / 2 + 60 = 173 and blue 255 - 226 = 29, all within 8 bits.
            const auto v = static_cast<std::uint8_t>(scene(x, y) >> 8);
            std::uint8_t* p = &pixels[(std::size_t{y} * kWidth + x) * 3];
            p[0] = v;
            p[1] = static_cast<std::uint8_t>(v / 2 + 60);
            p[2] = static_cast<std::uint8_t>(255 - v);
        }
    }
    return pixels;
}

std::filesystem::path write_png_rgb8() {
    const auto path = synthetic_folder() / "rgb8.png";
    const std::vector<std::uint8_t> pixels = rgb8_scene();
    // The simplified libpng API needs the structure zeroed before version and the other fields are
    // set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 means packed rows of width x 3 bytes; no colour map is passed.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
    }
    return path;
}

// Quality 90 with 4:2:0 chroma subsampling, as cameras and gel documentation
// systems commonly write.
std::filesystem::path write_jpeg_rgb8() {
    const auto path = synthetic_folder() / "rgb8.jpg";
    const std::vector<std::uint8_t> pixels = rgb8_scene();
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // tjCompress2 allocates the output buffer itself and reports its size. A pitch of 0 means
    // packed RGB rows.
    bool written = tjCompress2(tj, pixels.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) == 0;
    if (written) {
        std::ofstream out(path, std::ios::binary);
        written = static_cast<bool>(out.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size)));
    }
    // The buffer and the handle are released before any throw, so a failed write leaks neither.
    tjFree(jpeg);
    tjDestroy(tj);
    if (!written) throw std::runtime_error("cannot write " + path.string());
    return path;
}

const std::filesystem::path& tiff_gray16() {
    // The file is written on the first call only, once per process. If writing throws, the static
    // stays uninitialised and the next call tries again.
    static const std::filesystem::path path = write_tiff_gray16();
    return path;
}

const std::filesystem::path& png_rgb8() {
    static const std::filesystem::path path = write_png_rgb8();
    return path;
}

const std::filesystem::path& jpeg_rgb8() {
    static const std::filesystem::path path = write_jpeg_rgb8();
    return path;
}

enum class Source { TiffGray16, PngRgb8, JpegRgb8 };

// The file a benchmark decodes: the synthetic one, or with --input the given
// file, which then replaces the first source only (nothing for the others).
std::optional<std::filesystem::path> source_path(Source source) {
    // With --input, the TIFF source returns the given file, and the PNG and JPEG sources return
    // nothing, which their benchmarks turn into a skip.
    if (input_path()) return source == Source::TiffGray16 ? input_path() : std::nullopt;
    switch (source) {
        case Source::TiffGray16: return tiff_gray16();
        case Source::PngRgb8: return png_rgb8();
        case Source::JpegRgb8: return jpeg_rgb8();
    }
    return std::nullopt;
}

// Returns the byte size of the decoded pixel buffer, from its sample count and the width of one
// sample in its layout.
std::size_t decoded_bytes(const DecodedImage& image) { return image.sample_count() * bytes_per_sample(image.layout); }

void decode_to_gray(benchmark::State& state, Source source) {
    const auto path = source_path(source);
    if (!path) {
        state.SkipWithError("not run: --input replaces the synthetic images");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The file is decoded inside the loop, so each iteration times reading, decoding and the
        // grey conversion together.
        const auto image = decode_image_file(*path);
        if (!image) {
            // On a decode error the benchmark stops and reports the decoder's message.
            state.SkipWithError(image.error().message.c_str());
            return;
        }
        const GrayImage gray = to_gray8(*image, true);
        benchmark::DoNotOptimize(gray.pixels.get());
        // Every iteration decodes the same file, so the byte count from the last one serves for
        // the throughput.
        bytes = decoded_bytes(*image);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(path->filename().string());
}

void memcpy_of_decoded(benchmark::State& state, Source source) {
    const auto path = source_path(source);
    if (!path) {
        state.SkipWithError("not run: --input replaces the synthetic images");
        return;
    }
    // The file is decoded once, outside any timing, only to learn the byte count for the memcpy
    // that sits beside the decode.
    const auto image = decode_image_file(*path);
    if (!image) {
        state.SkipWithError(image.error().message.c_str());
        return;
    }
    run_memcpy_baseline(state, decoded_bytes(*image));
}

// Each decode row is registered next to its memcpy row over the same source, so the two read side
// by side.
BENCHMARK_CAPTURE(decode_to_gray, tiff_gray16_or_input, Source::TiffGray16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpy_of_decoded, tiff_gray16_or_input, Source::TiffGray16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_to_gray, png_rgb8, Source::PngRgb8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpy_of_decoded, png_rgb8, Source::PngRgb8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_to_gray, jpeg_rgb8, Source::JpegRgb8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpy_of_decoded, jpeg_rgb8, Source::JpegRgb8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kst::bench
