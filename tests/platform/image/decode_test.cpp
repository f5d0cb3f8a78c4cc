/*
 * Tests decode_image_file end to end: small files are written with the fixture writers into a
 * temporary directory, decoded, and compared on layout, size and every sample. Valid files are
 * DecodeCase values, each holding a writer closure and the expected samples as doubles, run
 * through one parameterized test. Failing files are ErrorCase values, checked for a part of the
 * error message and for silence on standard error. Further tests decode stored files from another
 * encoder, measure peak memory for tiny files that declare huge images, and check the grey copy
 * made from decoded images.
 */
#include "platform/image/decode.h"

#include <array>
#include <fstream>
#include <functional>
#include <numeric>

#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/image/decode_fixtures.h"
#include "platform/image/gray_conversion.h"
#include "support/temp_dir.h"
#include "support/test_data.h"

namespace kst {
namespace {

using test::PngFixture;
using test::TiffFixture;

// Every sample of an image as a number, whatever its stored type.
std::vector<double> samples_of(const DecodedImage& image) {
    // Samples live in a variant of typed vectors; visiting it converts whichever vector is held to
    // doubles, so one expectation type serves 8-bit, 16-bit and float images. An image without
    // samples gives an empty vector.
    std::vector<double> out;
    if (!image.samples) return out;
    std::visit([&](const auto& v) { out.assign(v.begin(), v.end()); }, *image.samples);
    return out;
}

// A decoder fixture: the file to write and the image it must decode to.
struct DecodeCase {
    std::string name;
    std::string file_name;
    // Called with a path inside a fresh temporary directory, and creates the file to decode there.
    std::function<void(const std::filesystem::path&)> write;
    PixelLayout layout;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<double> samples;
};

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.name; }

// A case whose file `write` makes from `fixture`, which also gives the size.
template <typename Fixture>
DecodeCase fixture_case(std::string name, std::string file_name, Fixture fixture,
                        void (*write)(const std::filesystem::path&, const Fixture&), PixelLayout layout,
                        std::vector<double> samples) {
    const std::uint32_t w = fixture.width;
    const std::uint32_t h = fixture.height;
    return {std::move(name),
            std::move(file_name),
            [fixture, write](const auto& path) { write(path, fixture); },
            layout,
            w,
            h,
            std::move(samples)};
}

DecodeCase png_case(std::string name, PngFixture fixture, PixelLayout layout, std::vector<double> samples,
                    std::string file_name = "image.png") {
    // Passing test::write_png fixes Fixture as PngFixture through the function-pointer parameter.
    return fixture_case(std::move(name), std::move(file_name), std::move(fixture), test::write_png, layout,
                        std::move(samples));
}

DecodeCase tiff_case(std::string name, TiffFixture fixture, PixelLayout layout, std::vector<double> samples,
                     std::string file_name = "image.tif") {
    return fixture_case(std::move(name), std::move(file_name), std::move(fixture), test::write_tiff, layout,
                        std::move(samples));
}

PngFixture png_fixture(std::uint32_t w, std::uint32_t h, int color_type, int bit_depth, std::vector<unsigned> samples) {
    PngFixture fixture;
    fixture.width = w;
    fixture.height = h;
    fixture.color_type = color_type;
    fixture.bit_depth = bit_depth;
    fixture.samples = std::move(samples);
    return fixture;
}

// `fixture` after `change`.
template <typename Fixture, typename Change>
Fixture with(Fixture fixture, Change change) {
    // The fixture is taken by value, so the caller's copy stays unchanged and one base fixture can
    // seed several cases.
    change(fixture);
    return fixture;
}

template <typename T>
std::vector<double> as_doubles(const std::vector<T>& v) {
    return {v.begin(), v.end()};
}

std::vector<unsigned> as_unsigned(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

// `count` distinct values that differ in both bytes of a 16-bit word, so
// that a byte-order slip shows.
std::vector<std::uint16_t> pattern16(std::size_t count) {
    std::vector<std::uint16_t> v(count);
    // For i = 1, the value is 0x0101 + 0x1234 = 0x1335; the i % 3 term moves the high and low
    // bytes by different amounts.
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::uint16_t>(i * 0x0101 + 0x1234 * (i % 3));
    return v;
}

std::vector<std::uint8_t> pattern8(std::size_t count) {
    std::vector<std::uint8_t> v(count);
    // Wraps modulo 256; since 7 is odd, any 256 consecutive indices give distinct values, so the
    // 75 samples of the interlaced case are all different.
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return v;
}

std::vector<double> scaled(std::vector<unsigned> v, double factor) {
    std::vector<double> out;
    for (unsigned x : v) out.push_back(x * factor);
    return out;
}

std::vector<DecodeCase> png_cases() {
    const std::vector<unsigned> g8{0, 1, 127, 128, 254, 255};
    const std::vector<unsigned> g16{0, 1, 256, 0x1234, 65534, 65535};
    // Low grey depths are expected scaled to 8 bits: 1-bit 1 becomes 255, 2-bit 1 becomes 85, and
    // 4-bit 7 becomes 7 * 17 = 119.
    std::vector<DecodeCase> cases{
        png_case("png_grey_1bit", png_fixture(3, 2, PNG_COLOR_TYPE_GRAY, 1, {1, 0, 1, 0, 1, 1}), PixelLayout::Gray8,
                 {255, 0, 255, 0, 255, 255}),
        png_case("png_grey_2bit", png_fixture(3, 2, PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3, 2, 1}), PixelLayout::Gray8,
                 {0, 85, 170, 255, 170, 85}),
        png_case("png_grey_4bit", png_fixture(3, 2, PNG_COLOR_TYPE_GRAY, 4, {0, 1, 15, 7, 8, 14}), PixelLayout::Gray8,
                 scaled({0, 1, 15, 7, 8, 14}, 17)),
        png_case("png_grey_8bit", png_fixture(3, 2, PNG_COLOR_TYPE_GRAY, 8, g8), PixelLayout::Gray8, as_doubles(g8)),
        png_case("png_grey_16bit", png_fixture(3, 2, PNG_COLOR_TYPE_GRAY, 16, g16), PixelLayout::Gray16,
                 as_doubles(g16)),
        png_case("png_grey_alpha_8bit", png_fixture(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20, 30, 40}),
                 PixelLayout::GrayAlpha8, {10, 20, 30, 40}),
        png_case("png_grey_alpha_16bit", png_fixture(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x1234, 65535, 1, 0}),
                 PixelLayout::GrayAlpha16, {0x1234, 65535, 1, 0}),
        png_case("png_rgb_8bit", png_fixture(2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 1, 2, 254, 128}), PixelLayout::Rgb8,
                 {255, 0, 1, 2, 254, 128}),
        png_case("png_rgb_16bit", png_fixture(2, 1, PNG_COLOR_TYPE_RGB, 16, {0x0102, 0x0304, 0x0506, 65535, 0, 1}),
                 PixelLayout::Rgb16, {0x0102, 0x0304, 0x0506, 65535, 0, 1}),
        png_case("png_rgba_8bit", png_fixture(1, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4, 250, 251, 252, 0}),
                 PixelLayout::Rgba8, {1, 2, 3, 4, 250, 251, 252, 0}),
        png_case("png_rgba_16bit", png_fixture(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x1234, 0x5678, 0x9ABC, 0xDEF0}),
                 PixelLayout::Rgba16, {0x1234, 0x5678, 0x9ABC, 0xDEF0}),
        png_case("png_interlaced_rgb_8bit",
                 with(png_fixture(5, 5, PNG_COLOR_TYPE_RGB, 8, as_unsigned(pattern8(75))),
                      [](auto& s) { s.interlaced = true; }),
                 PixelLayout::Rgb8, as_doubles(pattern8(75))),
        png_case("png_upper_case_extension", png_fixture(3, 2, PNG_COLOR_TYPE_GRAY, 8, g8), PixelLayout::Gray8,
                 as_doubles(g8), "IMAGE.PNG"),
    };
    // Transparency chunks turn into an alpha channel.
    PngFixture grey_trns = png_fixture(3, 2, PNG_COLOR_TYPE_GRAY, 8, g8);
    // The last field of png_color_16 is gray, so grey 127 is transparent: that pixel gets alpha 0
    // and every other pixel gets 255.
    grey_trns.trans = png_color_16{0, 0, 0, 0, 127};
    cases.push_back(png_case("png_grey_8bit_trns", grey_trns, PixelLayout::GrayAlpha8,
                             {0, 255, 1, 255, 127, 0, 128, 255, 254, 255, 255, 255}));
    PngFixture grey16_trns = png_fixture(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x1234, 7});
    // 16-bit grey 0x1234 is transparent, so alpha is 0 there and 65535 for the pixel of value 7.
    grey16_trns.trans = png_color_16{0, 0, 0, 0, 0x1234};
    cases.push_back(png_case("png_grey_16bit_trns", grey16_trns, PixelLayout::GrayAlpha16, {0x1234, 0, 7, 65535}));
    PngFixture rgb_trns = png_fixture(2, 1, PNG_COLOR_TYPE_RGB, 8, {0, 255, 0, 0, 254, 0});
    // Red 0, green 255, blue 0 is transparent, so the first pixel gets alpha 0, while (0, 254, 0),
    // one step away, stays opaque.
    rgb_trns.trans = png_color_16{0, 0, 255, 0, 0};
    cases.push_back(png_case("png_rgb_8bit_trns", rgb_trns, PixelLayout::Rgba8, {0, 255, 0, 0, 0, 254, 0, 255}));
    // Palette entries become their colours.
    const std::vector<png_color> palette{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {255, 254, 253}};
    const auto indexed = [&](std::uint32_t w, std::uint32_t h, int depth, std::vector<unsigned> indices,
                             std::vector<png_byte> alpha = {}) {
        return with(png_fixture(w, h, PNG_COLOR_TYPE_PALETTE, depth, std::move(indices)), [&](auto& s) {
            s.palette = palette;
            s.palette_alpha = alpha;
        });
    };
    cases.push_back(png_case("png_palette_8bit", indexed(3, 1, 8, {2, 0, 1}), PixelLayout::Rgb8,
                             {70, 80, 90, 10, 20, 30, 40, 50, 60}));
    // 2-bit indices 3, 0, 1, 2 pick the last palette entry first, then the others in order.
    cases.push_back(png_case("png_palette_2bit", indexed(2, 2, 2, {3, 0, 1, 2}), PixelLayout::Rgb8,
                             {255, 254, 253, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    // palette_alpha covers only two of the four entries; entries past it are expected fully
    // opaque, so index 2 gets 255.
    cases.push_back(png_case("png_palette_trns", indexed(3, 1, 8, {0, 1, 2}, {0, 128}), PixelLayout::Rgba8,
                             {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255}));
    return cases;
}

TiffFixture tiff_fixture(std::uint32_t w, std::uint32_t h, std::uint16_t samples, std::uint16_t bits,
                         std::vector<unsigned char> data) {
    TiffFixture fixture;
    fixture.width = w;
    fixture.height = h;
    fixture.samples = samples;
    fixture.bits = bits;
    fixture.data = std::move(data);
    // Three or more samples are treated as RGB; two or four carry one extra sample marked as
    // unassociated alpha; 32-bit samples are IEEE floats.
    if (samples >= 3) fixture.photometric = PHOTOMETRIC_RGB;
    if (samples == 2 || samples == 4) fixture.extra_samples = {EXTRASAMPLE_UNASSALPHA};
    if (bits == 32) fixture.format = SAMPLEFORMAT_IEEEFP;
    return fixture;
}

std::vector<double> replicate_grey(const std::vector<float>& grey, std::size_t with_alpha) {
    std::vector<double> out;
    // Float grey is expected as RGB float, so each grey value is repeated three times, followed by
    // its alpha when with_alpha is 1: 0.25 becomes 0.25, 0.25, 0.25.
    for (std::size_t i = 0; i < grey.size(); i += 1 + with_alpha) {
        out.insert(out.end(), {grey[i], grey[i], grey[i]});
        if (with_alpha) out.push_back(grey[i + 1]);
    }
    return out;
}

std::vector<double> inverted(const std::vector<double>& v, double max, std::size_t channels) {
    std::vector<double> out = v;
    // Only the first sample of each pixel, the grey one, is inverted, and alpha is left as it is:
    // with max 255, a value of 3 becomes 252.
    for (std::size_t i = 0; i < out.size(); i += channels) out[i] = max - out[i];
    return out;
}

std::vector<DecodeCase> tiff_integer_cases() {
    const auto g8 = pattern8(6);
    const auto g16 = pattern16(6);
    // 20 x 18 is larger than a 16-pixel tile, so the tile cases include partial edge tiles, and
    // strips of 7 rows leave a short last strip of 18 - 14 = 4 rows.
    const auto big = pattern16(20 * 18);
    const auto rgb8 = pattern8(20 * 18 * 3);
    const auto rgba16 = pattern16(3 * 2 * 4);
    const auto ga16 = pattern16(3 * 2 * 2);
    return {
        tiff_case("tiff_grey_8bit", tiff_fixture(3, 2, 1, 8, test::raw_bytes(g8)), PixelLayout::Gray8, as_doubles(g8)),
        tiff_case("tiff_grey_16bit", tiff_fixture(3, 2, 1, 16, test::raw_bytes(g16)), PixelLayout::Gray16,
                  as_doubles(g16)),
        tiff_case("tiff_grey_16bit_big_endian",
                  with(tiff_fixture(3, 2, 1, 16, test::raw_bytes(g16)), [](auto& s) { s.big_endian = true; }),
                  PixelLayout::Gray16, as_doubles(g16)),
        tiff_case("tiff_grey_8bit_min_is_white",
                  with(tiff_fixture(3, 2, 1, 8, test::raw_bytes(g8)),
                       [](auto& s) { s.photometric = PHOTOMETRIC_MINISWHITE; }),
                  PixelLayout::Gray8, inverted(as_doubles(g8), 255, 1)),
        tiff_case("tiff_grey_alpha_16bit_min_is_white",
                  with(tiff_fixture(3, 2, 2, 16, test::raw_bytes(ga16)),
                       [](auto& s) { s.photometric = PHOTOMETRIC_MINISWHITE; }),
                  PixelLayout::GrayAlpha16, inverted(as_doubles(ga16), 65535, 2)),
        tiff_case("tiff_grey_alpha_8bit", tiff_fixture(3, 2, 2, 8, test::raw_bytes(pattern8(12))),
                  PixelLayout::GrayAlpha8, as_doubles(pattern8(12))),
        tiff_case("tiff_grey_alpha_16bit", tiff_fixture(3, 2, 2, 16, test::raw_bytes(ga16)), PixelLayout::GrayAlpha16,
                  as_doubles(ga16)),
        tiff_case("tiff_rgb_8bit", tiff_fixture(20, 18, 3, 8, test::raw_bytes(rgb8)), PixelLayout::Rgb8,
                  as_doubles(rgb8)),
        tiff_case("tiff_rgb_16bit", tiff_fixture(3, 2, 3, 16, test::raw_bytes(pattern16(18))), PixelLayout::Rgb16,
                  as_doubles(pattern16(18))),
        tiff_case("tiff_rgba_8bit", tiff_fixture(3, 2, 4, 8, test::raw_bytes(pattern8(24))), PixelLayout::Rgba8,
                  as_doubles(pattern8(24))),
        tiff_case("tiff_rgba_16bit", tiff_fixture(3, 2, 4, 16, test::raw_bytes(rgba16)), PixelLayout::Rgba16,
                  as_doubles(rgba16)),
        tiff_case(
            "tiff_rgb_8bit_separate_planes",
            with(tiff_fixture(20, 18, 3, 8, test::raw_bytes(rgb8)), [](auto& s) { s.planar = PLANARCONFIG_SEPARATE; }),
            PixelLayout::Rgb8, as_doubles(rgb8)),
        tiff_case(
            "tiff_rgba_16bit_separate_planes",
            with(tiff_fixture(3, 2, 4, 16, test::raw_bytes(rgba16)), [](auto& s) { s.planar = PLANARCONFIG_SEPARATE; }),
            PixelLayout::Rgba16, as_doubles(rgba16)),
        tiff_case("tiff_grey_16bit_tiles",
                  with(tiff_fixture(20, 18, 1, 16, test::raw_bytes(big)), [](auto& s) { s.tile = 16; }),
                  PixelLayout::Gray16, as_doubles(big)),
        tiff_case("tiff_rgb_8bit_separate_tiles",
                  with(tiff_fixture(20, 18, 3, 8, test::raw_bytes(rgb8)),
                       [](auto& s) {
                           s.tile = 16;
                           s.planar = PLANARCONFIG_SEPARATE;
                       }),
                  PixelLayout::Rgb8, as_doubles(rgb8)),
        tiff_case("tiff_grey_16bit_lzw_predictor",
                  with(tiff_fixture(20, 18, 1, 16, test::raw_bytes(big)),
                       [](auto& s) {
                           s.compression = COMPRESSION_LZW;
                           s.predictor = PREDICTOR_HORIZONTAL;
                           s.rows_per_strip = 7;
                       }),
                  PixelLayout::Gray16, as_doubles(big)),
        tiff_case("tiff_rgb_8bit_deflate_tiles",
                  with(tiff_fixture(20, 18, 3, 8, test::raw_bytes(rgb8)),
                       [](auto& s) {
                           s.compression = COMPRESSION_ADOBE_DEFLATE;
                           s.tile = 16;
                       }),
                  PixelLayout::Rgb8, as_doubles(rgb8)),
        tiff_case("tiff_upper_case_extension", tiff_fixture(3, 2, 1, 8, test::raw_bytes(g8)), PixelLayout::Gray8,
                  as_doubles(g8), "IMAGE.TIFF"),
    };
}

std::vector<DecodeCase> tiff_float_cases() {
    // Negative values and values above 1 are expected back as they are, not clamped.
    const std::vector<float> grey{0.0f, 0.25f, -0.5f, 1.5f, 1e-3f, 1.0f};
    const std::vector<float> rgb{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const std::vector<float> rgba{0.1f, 0.2f, 0.3f, 1.0f, 0.4f, 0.5f, 0.6f, 0.0f};
    std::vector<float> big(20 * 18);
    // Values run from -3.5 upward in steps of 1.
    std::iota(big.begin(), big.end(), -3.5f);
    return {
        tiff_case("tiff_float_grey", tiff_fixture(3, 2, 1, 32, test::raw_bytes(grey)), PixelLayout::RgbF32,
                  replicate_grey(grey, 0)),
        tiff_case("tiff_float_grey_big_endian",
                  with(tiff_fixture(3, 2, 1, 32, test::raw_bytes(grey)), [](auto& s) { s.big_endian = true; }),
                  PixelLayout::RgbF32, replicate_grey(grey, 0)),
        tiff_case("tiff_float_grey_alpha", tiff_fixture(3, 1, 2, 32, test::raw_bytes(grey)), PixelLayout::RgbaF32,
                  replicate_grey(grey, 1)),
        tiff_case("tiff_float_grey_lzw_float_predictor",
                  with(tiff_fixture(20, 18, 1, 32, test::raw_bytes(big)),
                       [](auto& s) {
                           s.compression = COMPRESSION_LZW;
                           s.predictor = PREDICTOR_FLOATINGPOINT;
                           s.rows_per_strip = 5;
                       }),
                  PixelLayout::RgbF32, replicate_grey(big, 0)),
        tiff_case("tiff_float_rgb", tiff_fixture(2, 1, 3, 32, test::raw_bytes(rgb)), PixelLayout::RgbF32,
                  as_doubles(rgb)),
        tiff_case(
            "tiff_float_rgba_separate_planes",
            with(tiff_fixture(2, 1, 4, 32, test::raw_bytes(rgba)), [](auto& s) { s.planar = PLANARCONFIG_SEPARATE; }),
            PixelLayout::RgbaF32, as_doubles(rgba)),
    };
}

// Forms read through libtiff's RGBA conversion.
std::vector<DecodeCase> tiff_rgba_cases() {
    TiffFixture palette = tiff_fixture(3, 1, 1, 8, {2, 0, 1});
    palette.photometric = PHOTOMETRIC_PALETTE;
    // An 8-bit palette image needs 256 entries per channel. Entries are 16-bit: (10 * i + c + 1) *
    // 257 scales an 8-bit value to 16 bits, so red for index 2 is 21 * 257 and is expected back as
    // 21.
    palette.colormap.assign(3 * 256, 0);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t c = 0; c < 3; ++c)
            palette.colormap[c * 256 + i] = static_cast<std::uint16_t>((10 * i + c + 1) * 257);
    }
    TiffFixture bilevel = tiff_fixture(10, 1, 1, 1, {0b10100000, 0b01000000});  // pixels 1 0 1 0 0 0 0 0 0 1
    // Pixel (0, 0, 0, 0) is white, cyan 255 removes all red, and black 128 darkens every channel
    // to 127.
    TiffFixture cmyk = tiff_fixture(3, 1, 4, 8, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 128});
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    // The fourth sample of CMYK is black ink, not alpha, so the extra-samples tag that
    // tiff_fixture adds for four samples is removed.
    cmyk.extra_samples.clear();
    std::vector<double> bilevel_rgba;
    for (int v : {1, 0, 1, 0, 0, 0, 0, 0, 0, 1})
        bilevel_rgba.insert(bilevel_rgba.end(), {v * 255.0, v * 255.0, v * 255.0, 255});
    return {
        tiff_case("tiff_palette", palette, PixelLayout::Rgba8, {21, 22, 23, 255, 1, 2, 3, 255, 11, 12, 13, 255}),
        tiff_case("tiff_bilevel", bilevel, PixelLayout::Rgba8, bilevel_rgba),
        tiff_case("tiff_cmyk", cmyk, PixelLayout::Rgba8, {255, 255, 255, 255, 0, 255, 255, 255, 127, 127, 127, 255}),
    };
}

std::vector<DecodeCase> all_cases() {
    std::vector<DecodeCase> cases = png_cases();
    for (auto& part : {tiff_integer_cases(), tiff_float_cases(), tiff_rgba_cases()}) {
        cases.insert(cases.end(), part.begin(), part.end());
    }
    const auto first = pattern8(6);
    // Two pages that differ in size, sample count and depth; the decoder must return the first
    // page, 3 x 2 grey.
    cases.push_back({"tiff_first_page_only", "pages.tif",
                     [first](const auto& path) {
                         test::write_tiff_pages(path, {tiff_fixture(3, 2, 1, 8, test::raw_bytes(first)),
                                                       tiff_fixture(2, 2, 3, 16, test::raw_bytes(pattern16(12)))});
                     },
                     PixelLayout::Gray8, 3, 2, as_doubles(first)});
    return cases;
}

class DecodeFile : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFile, GivesTheFileLayoutAndExactSamples) {
    const DecodeCase& c = GetParam();
    // Each case writes into its own temporary directory, so cases sharing a file name do not meet.
    const test::TempDir dir;
    const auto path = dir.path() / c.file_name;
    c.write(path);
    const auto image = decode_image_file(path);
    ASSERT_TRUE(image.has_value()) << image.error().message;
    // Layouts are compared by name, so a mismatch prints names rather than numbers.
    EXPECT_EQ(layout_name(image->layout), layout_name(c.layout));
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(samples_of(*image), c.samples);
}

// Case names become test names, so they must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Decode, DecodeFile, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return info.param.name; });

// JPEG is lossy: a flat block at quality 100 comes back exactly in grey and
// within rounding of the colour transform in colour.
TEST(DecodeJpeg, GreyGivesGray8AndColourGivesRgb8) {
    const test::TempDir dir;
    test::write_jpeg(dir.path() / "grey.jpg", 8, 8, 1, std::vector<unsigned char>(64, 100));
    std::vector<unsigned char> colour;
    // A flat colour of 200, 100, 50 over 16 x 8 pixels, three bytes per pixel.
    for (int i = 0; i < 16 * 8; ++i) colour.insert(colour.end(), {200, 100, 50});
    test::write_jpeg(dir.path() / "colour.JPEG", 16, 8, 3, colour);

    const auto grey = decode_image_file(dir.path() / "grey.jpg");
    ASSERT_TRUE(grey.has_value()) << grey.error().message;
    EXPECT_EQ(grey->layout, PixelLayout::Gray8);
    EXPECT_EQ(samples_of(*grey), std::vector<double>(64, 100));

    const auto rgb = decode_image_file(dir.path() / "colour.JPEG");
    ASSERT_TRUE(rgb.has_value()) << rgb.error().message;
    EXPECT_EQ(rgb->layout, PixelLayout::Rgb8);
    EXPECT_EQ(rgb->width, 16u);
    EXPECT_EQ(rgb->height, 8u);
    const auto samples = samples_of(*rgb);
    ASSERT_EQ(samples.size(), colour.size());
    // Each colour sample may differ from what was written by up to 1.
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(samples[i], colour[i], 1.0) << "sample " << i;
}

// ---- files that must give an error ----

PngFixture noisy_png() {
    // No samples are given, so every sample comes from the writer's noise.
    return png_fixture(64, 64, PNG_COLOR_TYPE_RGB, 8, {});  // noise
}

TiffFixture noisy_tiff() {
    // Deflate, so that damaged data is detectable at all.
    return with(tiff_fixture(64, 64, 1, 16, test::raw_bytes(pattern16(64 * 64))), [](auto& s) {
        // 64 rows in strips of 8 give eight separately compressed strips.
        s.rows_per_strip = 8;
        s.compression = COMPRESSION_ADOBE_DEFLATE;
    });
}

void write_noisy_jpeg(const std::filesystem::path& path) {
    std::vector<unsigned char> pixels(64 * 64 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    test::write_jpeg(path, 64, 64, 3, pixels);
}

// Writes a valid file of the format named by `from`, then keeps `keep` of its bytes.
void write_cut(const std::filesystem::path& path, const std::string& from, double keep) {
    // The whole file is written next to the target under the format's own extension, so the
    // decoder sees only the cut copy under the case's name.
    const auto whole = path.parent_path() / ("whole" + from);
    if (from == ".png") test::write_png(whole, noisy_png());
    if (from == ".jpg") write_noisy_jpeg(whole);
    if (from == ".tif") test::write_tiff(whole, noisy_tiff());
    auto bytes = test::read_bytes(whole);
    // keep 0.5 halves the file, keep 0.97 drops the last 3 percent, and keep 1.0 copies it whole,
    // which the mislabelled cases use.
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
    test::write_bytes(path, bytes);
}

// Overwrites the middle third of a valid file with other bytes.
void write_corrupt(const std::filesystem::path& path, const std::string& from) {
    write_cut(path, from, 1.0);
    auto bytes = test::read_bytes(path);
    // Bytes from one third to two thirds of the length are replaced by i * 31, truncated to a
    // byte.
    for (std::size_t i = bytes.size() / 3; i < 2 * bytes.size() / 3; ++i) bytes[i] = static_cast<unsigned char>(i * 31);
    test::write_bytes(path, bytes);
}

void write_huge_jpeg(const std::filesystem::path& path) {
    test::write_jpeg(path, 8, 8, 1, std::vector<unsigned char>(64, 1));
    auto bytes = test::read_bytes(path);
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // start of frame: length, precision, height, width
            for (std::size_t k : {i + 5, i + 7}) {
                // Height and width, at offsets 5 and 7 after the marker, are both set big-endian.
                bytes[k] = 0xFD;
                bytes[k + 1] = 0xE8;  // 65000
            }
            break;
        }
    }
    test::write_bytes(path, bytes);
}

struct ErrorCase {
    std::string name;
    std::string file_name;
    std::function<void(const std::filesystem::path&)> write;  // nothing: no file
    std::string message_part;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }

std::vector<ErrorCase> error_cases() {
    const auto cut = [](std::string from, double keep) {
        return [from, keep](const auto& path) { write_cut(path, from, keep); };
    };
    const auto corrupt = [](std::string from) { return [from](const auto& path) { write_corrupt(path, from); }; };
    const auto empty = [](const auto& path) { test::write_bytes(path, {}); };
    // Files that declare an oversized image must name this limit in their message.
    const std::string limit = "512 MiB";
    // 100000 x 100000 8-bit grey declares 10^10 bytes, and 60000 x 60000 16-bit RGBA declares
    // 60000 * 60000 * 8 = 28.8 * 10^9 bytes, both far above the limit.
    TiffFixture huge_tiff = tiff_fixture(100000, 100000, 1, 8, {});
    const PngFixture huge_png = png_fixture(60000, 60000, PNG_COLOR_TYPE_RGB_ALPHA, 16, {});
    // For mislabelled files the expected message names the format of the extension, not that of
    // the content; the cases with a null writer leave the path without a file.
    return {
        {"png_truncated", "cut.png", cut(".png", 0.5), "PNG"},
        {"jpeg_truncated", "cut.jpg", cut(".jpg", 0.5), "JPEG"},
        {"jpeg_truncated_near_the_end", "cut.jpg", cut(".jpg", 0.97), "JPEG"},
        {"tiff_truncated", "cut.tif", cut(".tif", 0.5), "TIFF"},
        {"png_corrupt", "bad.png", corrupt(".png"), "PNG"},
        {"tiff_corrupt", "bad.tif", corrupt(".tif"), "TIFF"},
        {"png_empty", "empty.png", empty, "PNG"},
        {"jpeg_empty", "empty.jpeg", empty, "JPEG"},
        {"tiff_empty", "empty.tiff", empty, "TIFF"},
        {"png_named_tif", "lie.tif", cut(".png", 1.0), "TIFF"},
        {"tiff_named_png", "lie.png", cut(".tif", 1.0), "PNG"},
        {"png_named_jpg", "lie.jpg", cut(".png", 1.0), "JPEG"},
        {"jpeg_named_png", "lie.png", cut(".jpg", 1.0), "PNG"},
        {"unknown_extension", "image.bmp", cut(".png", 1.0), "\".bmp\""},
        {"no_extension", "image", cut(".png", 1.0), "extension"},
        {"png_missing", "missing.png", nullptr, "PNG"},
        {"jpeg_missing", "missing.jpg", nullptr, "JPEG"},
        {"tiff_missing", "missing.tif", nullptr, "TIFF"},
        {"png_header_60000_square_rgba16", "huge.png",
         [huge_png](const auto& p) { test::write_png_start(p, huge_png); }, limit},
        {"tiff_header_100000_square", "huge.tif", [huge_tiff](const auto& p) { test::write_tiff_start(p, huge_tiff); },
         limit},
        {"jpeg_header_65000_square", "huge.jpg", write_huge_jpeg, limit},
    };
}

class DecodeFailure : public ::testing::TestWithParam<ErrorCase> {};

// Also checks that no library wrote to the standard error on the way.
TEST_P(DecodeFailure, GivesAnErrorNamingTheCauseAndPrintsNothing) {
    const ErrorCase& c = GetParam();
    const test::TempDir dir;
    const auto path = dir.path() / c.file_name;
    // A null writer leaves no file at the path.
    if (c.write) c.write(path);
    ::testing::internal::CaptureStderr();
    // Standard error is captured only around the decode, so anything printed while writing the
    // fixture does not count.
    const auto image = decode_image_file(path);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(image.has_value());
    EXPECT_THAT(image.error().message, ::testing::HasSubstr(c.message_part));
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(Decode, DecodeFailure, ::testing::ValuesIn(error_cases()),
                         [](const auto& info) { return info.param.name; });

// ---- files written by another encoder ----

// The mean grey level (not inverted) of the pixels in [x0, x1) x [y0, y1).
double mean_grey(const GrayImage& grey, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    double sum = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) sum += grey.at(x, y);
    }
    // The rectangle must be non-empty, or the mean divides by zero.
    return sum / ((x1 - x0) * (y1 - y0));
}

// The images in tests/data/images were written by ImageMagick (see
// make_images.sh): a 48 x 32 light gradient with three dark bands. Each must
// decode to its layout and to that scene, whatever the encoding.
TEST(DecodeRealFiles, EveryEncodingGivesItsLayoutAndTheScene) {
    // Palette and 1-bit PNGs are expected expanded to Rgb8 and Gray8, while palette and G4 TIFFs
    // are expected as Rgba8.
    const std::pair<const char*, PixelLayout> cases[] = {
        {"png/png_grey8.png", PixelLayout::Gray8},
        {"png/png_grey16.png", PixelLayout::Gray16},
        {"png/png_rgb8.png", PixelLayout::Rgb8},
        {"png/png_palette.png", PixelLayout::Rgb8},
        {"png/png_grey_alpha8.png", PixelLayout::GrayAlpha8},
        {"png/png_rgba16.png", PixelLayout::Rgba16},
        {"png/png_grey8_interlaced.png", PixelLayout::Gray8},
        {"png/png_bilevel.png", PixelLayout::Gray8},
        {"jpeg/jpeg_grey.jpg", PixelLayout::Gray8},
        {"jpeg/jpeg_rgb_420.jpg", PixelLayout::Rgb8},
        {"jpeg/jpeg_rgb_444.jpg", PixelLayout::Rgb8},
        {"jpeg/jpeg_rgb_progressive.jpg", PixelLayout::Rgb8},
        {"tiff/tiff_grey8.tif", PixelLayout::Gray8},
        {"tiff/tiff_grey8_min_is_white.tif", PixelLayout::Gray8},
        {"tiff/tiff_grey16_lzw.tif", PixelLayout::Gray16},
        {"tiff/tiff_grey16_deflate_tiled.tif", PixelLayout::Gray16},
        {"tiff/tiff_grey16_big_endian.tif", PixelLayout::Gray16},
        {"tiff/tiff_grey_float.tif", PixelLayout::RgbF32},
        {"tiff/tiff_rgb8_packbits.tif", PixelLayout::Rgb8},
        {"tiff/tiff_rgb8_planar.tif", PixelLayout::Rgb8},
        {"tiff/tiff_rgb_jpeg.tif", PixelLayout::Rgb8},
        {"tiff/tiff_palette.tif", PixelLayout::Rgba8},
        {"tiff/tiff_bilevel_g4.tif", PixelLayout::Rgba8},
    };
    for (const auto& [file, layout] : cases) {
        const auto image = decode_image_file(test::data_dir() / "images" / file);
        ASSERT_TRUE(image.has_value()) << file << ": " << image.error().message;
        EXPECT_EQ(image->layout, layout) << file;
        ASSERT_EQ(image->width, 48u) << file;
        ASSERT_EQ(image->height, 32u) << file;
        const GrayImage grey = to_gray8(*image, false);
        // Inside the middle band, and the light rows above the bands.
        EXPECT_LT(mean_grey(grey, 22, 13, 26, 17), 90) << file;
        EXPECT_GT(mean_grey(grey, 0, 0, 48, 8), 140) << file;
    }
}

// ---- small files that declare large images ----

// How much the process's peak resident memory grows while `run` runs.
std::size_t peak_memory_growth(const std::function<void()>& run) {
    const auto peak_kib = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            // VmHWM is the peak resident size in KiB; std::stoull skips the spaces after the label
            // and stops at the unit, and a missing line counts as 0.
            if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
        }
        return 0ull;
    };
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the current size
    const auto before = peak_kib();
    run();
    const auto after = peak_kib();
    // The result is in bytes; a peak that did not grow counts as zero.
    return after > before ? static_cast<std::size_t>(after - before) * 1024 : 0;
}

// A classic little-endian TIFF of 16-bit grey samples in one strip whose
// place and size in the file are given; `data` follows the directory.
void write_tiny_tiff(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                     std::uint16_t compression, std::uint32_t strip_bytes, std::size_t data) {
    // II marks little-endian, 42 is the TIFF version, and 8 is the offset of the first directory,
    // right after this header.
    std::vector<unsigned char> bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    constexpr std::uint16_t kShort = 3;
    constexpr std::uint16_t kLong = 4;
    constexpr int kEntries = 9;
    // An 8-byte header, a 2-byte entry count, nine 12-byte entries and the 4-byte next-directory
    // offset give 8 + 2 + 108 + 4 = 122.
    const std::uint32_t data_at = 8 + 2 + kEntries * 12 + 4;
    // Entries are in ascending tag order, as TIFF directories require.
    const std::array<std::array<std::uint32_t, 3>, kEntries> entries{{
        {TIFFTAG_IMAGEWIDTH, kLong, width},
        {TIFFTAG_IMAGELENGTH, kLong, height},
        {TIFFTAG_BITSPERSAMPLE, kShort, 16},
        {TIFFTAG_COMPRESSION, kShort, compression},
        {TIFFTAG_PHOTOMETRIC, kShort, PHOTOMETRIC_MINISBLACK},
        {TIFFTAG_STRIPOFFSETS, kLong, data_at},
        {TIFFTAG_SAMPLESPERPIXEL, kShort, 1},
        {TIFFTAG_ROWSPERSTRIP, kLong, height},
        {TIFFTAG_STRIPBYTECOUNTS, kLong, strip_bytes},
    }};
    put(kEntries, 2);
    for (const auto& [tag, type, value] : entries) {
        put(tag, 2);
        put(type, 2);
        // Each entry has count 1 with its value stored inline; a SHORT sits in the low two bytes,
        // which come first in little-endian order.
        put(1, 4);
        put(value, 4);
    }
    // A next-directory offset of 0 ends the chain after this page.
    put(0, 4);
    // `data` zero bytes follow at data_at, whatever strip_bytes claims.
    bytes.resize(bytes.size() + data, 0);
    test::write_bytes(path, bytes);
}

// A PNG of 8-bit RGBA pixels whose image data holds only its first two rows.
void write_tiny_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<unsigned char>(v >> shift));
    };
    const auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        put32(static_cast<std::uint32_t>(data.size()));
        const std::size_t from = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        // The CRC covers the chunk type and data but not the length, as PNG requires.
        put32(static_cast<std::uint32_t>(::crc32(0, &bytes[from], static_cast<uInt>(bytes.size() - from))));
    };
    std::vector<unsigned char> header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA
    // Two rows of width * 4 bytes plus one filter byte each, all zero.
    const std::vector<unsigned char> rows((std::size_t{width} * 4 + 1) * 2, 0);
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf packed_size = packed.size();
    ::compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 9);
    packed.resize(packed_size);
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    test::write_bytes(path, bytes);
}

// The 8 x 8 grey JPEG of `write_huge_jpeg` claiming `side` x `side` pixels.
void write_jpeg_claiming(const std::filesystem::path& path, std::uint16_t side) {
    test::write_jpeg(path, 8, 8, 1, std::vector<unsigned char>(64, 1));
    auto bytes = test::read_bytes(path);
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            for (std::size_t k : {i + 5, i + 7}) {
                // Height and width are replaced by `side`, big-endian.
                bytes[k] = static_cast<unsigned char>(side >> 8);
                bytes[k + 1] = static_cast<unsigned char>(side & 0xFF);
            }
            break;
        }
    }
    test::write_bytes(path, bytes);
}

// A file of a few hundred bytes that declares an image just within the
// decoded-pixel limit must fail without touching memory it could never fill
// (these used to cost as much memory as they declared, and seconds).
TEST(DecodeSmallFile, DeclaringAHugeImageFailsWithoutTouchingItsMemory) {
    struct Case {
        std::string name;
        std::string file_name;
        std::function<void(const std::filesystem::path&)> write;
        std::size_t declared_bytes;
        std::string message_part;
    };
    // Each declared size dwarfs the file; the test allows peak growth of under a quarter of it, so
    // 12000 * 8000 * 4 = 384,000,000 declared bytes allow under 96,000,000.
    const Case cases[] = {
        {"png", "huge.png", [](const auto& p) { write_tiny_png(p, 12000, 8000); }, std::size_t{12000} * 8000 * 4,
         "compressed data"},
        {"jpeg", "huge.jpg", [](const auto& p) { write_jpeg_claiming(p, 20000); }, std::size_t{20000} * 20000, "JPEG"},
        {"tiff uncompressed strip too short", "short.tif",
         [](const auto& p) { write_tiny_tiff(p, 16000, 16000, COMPRESSION_NONE, 16, 16); },
         std::size_t{16000} * 16000 * 2, "strip 0"},
        {"tiff strip past the end of the file", "past.tif",
         [](const auto& p) { write_tiny_tiff(p, 16000, 16000, COMPRESSION_ADOBE_DEFLATE, 1000000, 16); },
         std::size_t{16000} * 16000 * 2, "strip 0"},
    };
    for (const Case& c : cases) {
        const test::TempDir dir;
        const auto path = dir.path() / c.file_name;
        c.write(path);
        // Checks that the file really is small, so any large growth comes from the declared size.
        ASSERT_LT(std::filesystem::file_size(path), 1024u) << c.name;
        std::expected<DecodedImage, DecodeError> image;
        // The result is assigned inside the lambda, so only the decode is measured.
        const std::size_t growth = peak_memory_growth([&] { image = decode_image_file(path); });
        ASSERT_FALSE(image.has_value()) << c.name;
        EXPECT_THAT(image.error().message, ::testing::HasSubstr(c.message_part)) << c.name;
        EXPECT_LT(growth, c.declared_bytes / 4) << c.name;
    }
}

// ---- decoding followed by the grey working copy ----

TEST(DecodeThenGrey, RgbUsesTheBt709Weights) {
    const test::TempDir dir;
    test::write_png(dir.path() / "rgb.png",
                    png_fixture(3, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255}));
    const auto image = decode_image_file(dir.path() / "rgb.png");
    ASSERT_TRUE(image.has_value()) << image.error().message;
    const GrayImage grey = to_gray8(*image, false);
    // 255 times 0.2126, 0.7152 and 0.0722 gives 54.2, 182.4 and 18.4, which round to 54, 182 and
    // 18.
    EXPECT_THAT(std::vector<std::uint8_t>(grey.bytes().begin(), grey.bytes().end()),
                ::testing::ElementsAre(54, 182, 18));
}

TEST(DecodeThenGrey, Grey16ReducesToTheNearestEightBitValue) {
    const test::TempDir dir;
    // Dividing by 257 and rounding: 128 gives 0.498 and so 0, 129 gives 0.502 and so 1, 386 gives
    // 1.502 and so 2, and 65535 gives 255.
    const std::vector<std::uint16_t> grey{0, 128, 129, 386, 65535};
    test::write_tiff(dir.path() / "grey.tif", tiff_fixture(5, 1, 1, 16, test::raw_bytes(grey)));
    const auto image = decode_image_file(dir.path() / "grey.tif");
    ASSERT_TRUE(image.has_value()) << image.error().message;
    const GrayImage out = to_gray8(*image, false);
    EXPECT_THAT(std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end()),
                ::testing::ElementsAre(0, 0, 1, 2, 255));
}

}  // namespace
}  // namespace kst
