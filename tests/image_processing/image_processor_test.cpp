/*
 * Tests that ImageProcessor turns a DecodedImage of any pixel layout into an 8-bit grey copy in
 * gray_image, inverted when asked. The tests also check that update_invert_state rebuilds that
 * copy from the decoded image it keeps, instead of flipping the current grey. Copies of a
 * processor share their sample and pixel buffers. Equality compares the layout and the sample
 * values as numbers, so -0 equals 0 and a NaN sample is unequal even to itself.
 */
#include "image_processing/image_processor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kst {
namespace {

// Copies the grey bytes into a vector so that EXPECT_EQ can compare and print them.
std::vector<std::uint8_t> gray_bytes(const ImageProcessor& p) {
    const auto bytes = p.gray_image.bytes();
    return {bytes.begin(), bytes.end()};
}

TEST(ImageProcessor, ColourUsesBt709IntegerLuma) {
    const std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255};
    const auto image = DecodedImage::make(PixelLayout::Rgb8, 3, 1, rgb);
    // Pure red, green and blue give roughly 0.2126, 0.7152 and 0.0722 of 255, which are 54, 182
    // and 18. Inverting gives 255 minus each value: 201, 73 and 237.
    EXPECT_EQ(gray_bytes(ImageProcessor(image, false)), (std::vector<std::uint8_t>{54, 182, 18}));
    EXPECT_EQ(gray_bytes(ImageProcessor(image, true)), (std::vector<std::uint8_t>{201, 73, 237}));
}

TEST(ImageProcessor, EveryLayoutReducesToTheSameGrey) {
    struct Case {
        const char* what;
        DecodedImage image;
        std::vector<std::uint8_t> gray;
    };
    // Wider samples are scaled to 0..255 with rounding. For 16-bit, 128/257 ≈ 0.498 gives 0,
    // 129/257 ≈ 0.502 gives 1 and 514/257 gives 2. Floats map 0..1 onto 0..255, so 0.5 gives
    // 127.5, which rounds to 128; 2 clamps to 255, -1 clamps to 0 and NaN gives 0. Alpha never
    // affects the grey.
    const Case cases[] = {
        {"gray8", DecodedImage::make(PixelLayout::Gray8, 2, 1, std::vector<std::uint8_t>{0, 200}), {0, 200}},
        {"gray+alpha8", DecodedImage::make(PixelLayout::GrayAlpha8, 2, 1, std::vector<std::uint8_t>{7, 0, 9, 255}), {7, 9}},
        {"rgba8 drops alpha", DecodedImage::make(PixelLayout::Rgba8, 1, 1, std::vector<std::uint8_t>{255, 0, 0, 3}), {54}},
        {"gray16 rounds v/257", DecodedImage::make(PixelLayout::Gray16, 4, 1, std::vector<std::uint16_t>{128, 129, 65535, 385}), {0, 1, 255, 1}},
        {"gray+alpha16", DecodedImage::make(PixelLayout::GrayAlpha16, 1, 1, std::vector<std::uint16_t>{514, 1}), {2}},
        {"rgb16", DecodedImage::make(PixelLayout::Rgb16, 1, 1, std::vector<std::uint16_t>{65535, 0, 0}), {54}},
        {"rgba16", DecodedImage::make(PixelLayout::Rgba16, 1, 1, std::vector<std::uint16_t>{0, 65535, 0, 0}), {182}},
        {"rgb f32", DecodedImage::make(PixelLayout::RgbF32, 4, 1, std::vector<float>{1, 1, 1, 0.5f, 0.5f, 0.5f, 2, 2, 2, -1, -1, -1}), {255, 128, 255, 0}},
        {"rgba f32 NaN", DecodedImage::make(PixelLayout::RgbaF32, 1, 1, std::vector<float>{std::nanf(""), 0, 0, 1}), {0}},
    };
    // Every case is built without inversion, so the expected bytes are the plain luma values.
    for (const Case& c : cases) EXPECT_EQ(gray_bytes(ImageProcessor(c.image, false)), c.gray) << c.what;
}

TEST(ImageProcessor, InvertRebuildsFromTheDecodedImage) {
    const auto image = DecodedImage::make(PixelLayout::Gray8, 3, 1, std::vector<std::uint8_t>{0, 10, 255});
    ImageProcessor processor(image, false);
    EXPECT_EQ(gray_bytes(processor), (std::vector<std::uint8_t>{0, 10, 255}));
    // The grey is rebuilt from the decoded image, so setting true twice, or false and then true,
    // gives 255 minus the source each time. It does not toggle back to the original.
    processor.update_invert_state(true);
    const auto once = gray_bytes(processor);
    EXPECT_EQ(once, (std::vector<std::uint8_t>{255, 245, 0}));
    processor.update_invert_state(true);
    EXPECT_EQ(gray_bytes(processor), once) << "the same value twice gives the same copy";
    processor.update_invert_state(false);
    processor.update_invert_state(true);
    EXPECT_EQ(gray_bytes(processor), once);
}

TEST(ImageProcessor, EmptyImageGivesEmptyGreyCopy) {
    // A 0 by 0 image gives an empty grey copy, even with inversion on.
    const ImageProcessor processor(DecodedImage::make(PixelLayout::Rgb8, 0, 0, std::vector<std::uint8_t>{}), true);
    EXPECT_EQ(processor.gray_image.width, 0u);
    EXPECT_TRUE(processor.gray_image.bytes().empty());
}

TEST(ImageProcessor, CopiesSharePixelsAndCompareBySamples) {
    const ImageProcessor a(DecodedImage::make(PixelLayout::Gray16, 2, 1, std::vector<std::uint16_t>{1, 2}), true);
    const ImageProcessor copy = a;
    // A copy points at the same decoded samples and the same grey pixels. Equality still compares
    // layout and values, so separate buffers holding equal samples compare equal. Gray16 {1,2}
    // differs from GrayAlpha8 {1,2}.
    EXPECT_EQ(copy.image.samples.get(), a.image.samples.get());
    EXPECT_EQ(copy.gray_image.pixels.get(), a.gray_image.pixels.get());
    EXPECT_EQ(copy, a);
    const ImageProcessor same_values(DecodedImage::make(PixelLayout::Gray16, 2, 1, std::vector<std::uint16_t>{1, 2}), true);
    EXPECT_EQ(same_values, a);
    const ImageProcessor other_layout(DecodedImage::make(PixelLayout::GrayAlpha8, 1, 1, std::vector<std::uint8_t>{1, 2}), true);
    EXPECT_NE(other_layout, a);
}

TEST(ImageProcessor, FloatSamplesCompareAsNumbers) {
    const auto zeros = DecodedImage::make(PixelLayout::RgbF32, 1, 1, std::vector<float>{0.0f, 0.5f, 1.0f});
    const auto negative_zeros = DecodedImage::make(PixelLayout::RgbF32, 1, 1, std::vector<float>{-0.0f, 0.5f, 1.0f});
    // Samples compare as floats, so -0.0 equals 0.0. A NaN sample makes even a copy that shares
    // the same buffer compare unequal.
    EXPECT_EQ(ImageProcessor(zeros, false), ImageProcessor(negative_zeros, false));
    const ImageProcessor with_nan(DecodedImage::make(PixelLayout::RgbF32, 1, 1, std::vector<float>{std::nanf(""), 0, 0}), false);
    const ImageProcessor copy = with_nan;
    EXPECT_NE(copy, with_nan) << "a NaN sample is unequal even to the same buffer";
}

}  // namespace
}  // namespace kst
