/*
 * Covers the network's input and output handling. The image size is scaled so its longer side is
 * 1024. Pixels become a 1024×1024 tensor of values in 0..1, padded with 0. Scores become truncated
 * bytes. The mask is read from channel 1 of a [1, 2, H, W] output, and unexpected shapes are
 * refused.
 */
#include "image_processing/band_network_io.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kst::band_network {
namespace {

TEST(BandNetworkIo, ScaledSizeFitsTheInput) {
    struct Case {
        std::uint32_t w, h;
        Size want;
    };
    // The longer side becomes 1024 and the other side is rounded. 600×400 gives 400·1024/600 ≈
    // 682.7, so 683. 1000×3000 gives 341.3, so 341. 5000×1 gives 0.2, so 0. A zero side stays 0.
    const Case cases[] = {
        {2048, 1536, {1024, 768}}, {600, 400, {1024, 683}}, {1000, 3000, {341, 1024}},
        {1024, 1024, {1024, 1024}}, {1, 1, {1024, 1024}},  {5000, 1, {1024, 0}},
        {0, 100, {0, 1024}},       {0, 0, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(scaled_size(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(BandNetworkIo, InputSitsTopLeftScaledTo01) {
    std::vector<std::uint8_t> px(std::size_t{1024} * 768);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i % 251);
    const auto tensor = input_tensor(GrayImage::make(1024, 768, px));
    ASSERT_EQ(tensor.size(), std::size_t{1024} * 1024);
    // Each pixel in the top-left block is its byte divided by 255. Everything past the image's
    // rows is 0.
    for (std::size_t i = 0; i < px.size(); ++i) ASSERT_EQ(tensor[i], static_cast<float>(px[i]) / 255.0F) << i;
    for (std::size_t i = px.size(); i < tensor.size(); ++i) ASSERT_EQ(tensor[i], 0.0F) << "row " << i / 1024;

    const auto narrow = input_tensor(GrayImage::make(2, 1, {255, 51}));
    EXPECT_EQ(narrow[0], 1.0F);
    // 51/255 gives 0.2.
    EXPECT_EQ(narrow[1], 0.2F);
    EXPECT_EQ(narrow[2], 0.0F);
    // Index 1024 is row 1, column 0, so tensor rows are 1024 wide whatever the image width.
    EXPECT_EQ(narrow[1024], 0.0F);
}

TEST(BandNetworkIo, ScoresBecomeTruncatedBytes) {
    // Scores are multiplied by 255, truncated and clamped. For example, 0.5 gives 127.5, which
    // truncates to 127, and 0.999 gives 254. Negatives and NaN give 0; values above 1 and infinity
    // give 255.
    const std::pair<float, std::uint8_t> cases[] = {
        {0.5F, 127}, {1.0F, 255}, {0.0F, 0}, {-0.25F, 0}, {1.75F, 255}, {0.999F, 254},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255},
    };
    for (const auto& [score, byte] : cases) EXPECT_EQ(score_to_byte(score), byte) << score;
}

TEST(BandNetworkIo, MaskReadsChannelOneOfBatchZero) {
    // [1, 2, 2, 3]: channel 0 all 1, channel 1 counts up.
    const std::int64_t dims[] = {1, 2, 2, 3};
    // Values are laid out batch, channel, row, column. The first six are channel 0 and the last
    // six are channel 1, and only channel 1 reaches the mask.
    const std::vector<float> out{1, 1, 1, 1, 1, 1, 0.0F, 0.2F, 0.4F, 0.6F, 0.8F, 1.0F};
    const auto mask = band_mask(out, dims, Size{3, 2});
    ASSERT_TRUE(mask);
    EXPECT_EQ(std::vector<std::uint8_t>(mask->bytes().begin(), mask->bytes().end()),
              (std::vector<std::uint8_t>{0, 51, 102, 153, 204, 255}));

    // A scaled size beyond the output's rows and columns leaves the rest 0.
    const auto wider = band_mask(out, dims, Size{4, 3});
    ASSERT_TRUE(wider);
    EXPECT_EQ(std::vector<std::uint8_t>(wider->bytes().begin(), wider->bytes().end()),
              (std::vector<std::uint8_t>{0, 51, 102, 0, 153, 204, 255, 0, 0, 0, 0, 0}));
}

TEST(BandNetworkIo, UnexpectedOutputShapesGiveNoMask) {
    const std::vector<float> out(12, 0.5F);
    // Each shape is refused: three dims, batch 0, a single channel, a negative height, 1·2·2·4 =
    // 16 values for 12 data, and five dims.
    const std::vector<std::vector<std::int64_t>> shapes{
        {1, 2, 6}, {0, 2, 2, 3}, {1, 1, 2, 3}, {1, 2, -1, 3}, {1, 2, 2, 4}, {1, 2, 2, 3, 2}};
    for (const auto& dims : shapes) EXPECT_FALSE(band_mask(out, dims, Size{3, 2})) << dims.size() << " dims";
}

}  // namespace
}  // namespace kst::band_network
