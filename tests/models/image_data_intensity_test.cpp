/*
 * Tests ImageData::calc_intensities and the pieces it relies on. A plain Reference recomputes each
 * lane's threshold and sums pixel by pixel on random images for all three background methods.
 * Fixed images then pin down edge clipping, the threshold each method leaves on a lane, saturation
 * of 32-bit sums, the bands SurroundingPixels collects and their median, and the loading-control,
 * internal and loading-adjusted factors. image_with_sums lays out lanes whose adjusted sums equal
 * their widths, so expected factors can be worked out by hand.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "models/image_data.h"
#include "platform/image/otsu.h"
#include "platform/log/capture.h"
#include "support/decoded_images.h"

namespace kst {
namespace {

using test::decoded_image;
using test::lane_with;
using test::roi;

// The log target of calc_intensities' own records. Region-level warnings use a different target.
constexpr std::string_view kTarget = "kst_common::models::image_data";
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr auto kNone = BackgroundDetectionMethod::None;
constexpr auto kOtsu = BackgroundDetectionMethod::AutoOtsuImage;
constexpr auto kMedian = BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom;

// Plain per-pixel references, written from the definitions with signed
// coordinates and a bounds check on every pixel.
struct Reference {
    // Borrowed, so the image must outlive the Reference.
    const GrayImage& image;

    // Coordinates are signed, so a row above the top edge, such as r.y - 1 at y = 0, comes out
    // negative and is rejected instead of wrapping.
    [[nodiscard]] bool inside(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < image.width && y < image.height;
    }
    [[nodiscard]] int pixel(std::int64_t x, std::int64_t y) const {
        // Indexes the bytes row by row, with the image width as the row length.
        return image.bytes()[static_cast<std::size_t>(y * image.width + x)];
    }

    // Collects the ROI's columns from up to three rows directly above it and three rows starting
    // just below it, skipping any outside the image, then takes their median. For roi(0, 2, 4, 1)
    // on the four-row image below, that is rows 1, 0 and 3: twelve values whose middle pair is 20
    // and 20.
    [[nodiscard]] std::uint8_t median(const Region& r) const {
        std::vector<int> values;
        for (std::int64_t i = 1; i <= 3; ++i) {
            for (std::int64_t x = r.x; x < std::int64_t{r.x} + r.width; ++x) {
                if (inside(x, std::int64_t{r.y} - i)) values.push_back(pixel(x, std::int64_t{r.y} - i));
            }
        }
        for (std::int64_t i = 1; i <= 3; ++i) {
            const std::int64_t below = std::int64_t{r.y} + r.height + i - 1;
            for (std::int64_t x = r.x; x < std::int64_t{r.x} + r.width; ++x) {
                if (inside(x, below)) values.push_back(pixel(x, below));
            }
        }
        std::ranges::sort(values);
        const std::size_t k = values.size();
        // With no neighbouring pixels, as for an ROI covering the full height, the median is 0.
        if (k == 0) return 0;
        if (k % 2 == 1) return static_cast<std::uint8_t>(values[k / 2]);
        // An even count takes the floored int mean of the middle pair, so 10 and 21 give 15.
        return static_cast<std::uint8_t>((values[k / 2 - 1] + values[k / 2]) / 2);
    }

    // Background is the sum of min(pixel, threshold), so raw minus background equals the sum of
    // max(pixel - threshold, 0). Pixels outside the image add nothing, but pixel_count is the full
    // ROI area, including its outside part.
    [[nodiscard]] Intensity intensity(const Region& r, int threshold) const {
        Intensity v;
        for (std::int64_t y = r.y; y < std::int64_t{r.y} + r.height; ++y) {
            for (std::int64_t x = r.x; x < std::int64_t{r.x} + r.width; ++x) {
                if (!inside(x, y)) continue;
                v.raw_summed += pixel(x, y);
                v.background += std::min(pixel(x, y), threshold);
            }
        }
        v.pixel_count = r.width * r.height;
        return v;
    }
};

std::vector<std::uint8_t> random_pixels(std::mt19937& rng, std::size_t count) {
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<std::uint8_t> pixels(count);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(value(rng));
    return pixels;
}

TEST(CalcIntensities, MatchesAPerPixelReferenceOnRandomImagesForEveryMethod) {
    std::mt19937 rng(7);
    // Small images, and wide ones whose rows are longer than the summing
    // kernel's blocks.
    struct Shape {
        std::uint32_t max_width, max_height, max_roi;
    };
    const Shape shapes[] = {{60, 60, 25}, {5000, 4, 4500}};
    for (int round = 0; round < 60; ++round) {
        // Every third round uses the wide shape.
        const Shape& shape = shapes[round % 3 == 2 ? 1 : 0];
        const std::uint32_t w = std::uniform_int_distribution<std::uint32_t>(1, shape.max_width)(rng);
        const std::uint32_t h = std::uniform_int_distribution<std::uint32_t>(1, shape.max_height)(rng);
        ImageData image = decoded_image(w, h, random_pixels(rng, std::size_t{w} * h));
        // ROIs anywhere in the image or partly or wholly past its right and
        // bottom edges, some empty.
        std::uniform_int_distribution<std::uint32_t> pos(0, w + 5);
        std::uniform_int_distribution<std::uint32_t> posy(0, h + 5);
        std::uniform_int_distribution<std::uint32_t> size(0, shape.max_roi);
        const BackgroundDetectionMethod methods[] = {kNone, kOtsu, kMedian};
        for (int lane = 0; lane < 6; ++lane) {
            Lane made = lane_with(roi(pos(rng), posy(rng), size(rng), size(rng)));
            // Cycling the methods gives each one two lanes per image.
            made.settings.background_detection_method = methods[lane % 3];
            image.lanes.push_back(made);
        }
        image.calc_intensities();

        const GrayImage& gray = image.processor->gray_image;
        const Reference ref{gray};
        for (const Lane& lane : image.lanes) {
            const Region& r = *lane.roi;
            int expected_threshold = 0;
            // The Otsu level is expected from the whole gray image, not from the ROI.
            if (lane.settings.background_detection_method == kOtsu) expected_threshold = otsu_level(gray);
            if (lane.settings.background_detection_method == kMedian) expected_threshold = ref.median(r);
            ASSERT_EQ(lane.background_threshold, static_cast<std::uint32_t>(expected_threshold)) << to_log_text(r);
            const Intensity expected = ref.intensity(r, expected_threshold);
            ASSERT_TRUE(r.intensity.has_value());
            EXPECT_EQ(r.intensity->raw_summed, expected.raw_summed) << to_log_text(r) << " on " << w << "x" << h;
            EXPECT_EQ(r.intensity->background, expected.background) << to_log_text(r);
            EXPECT_EQ(r.intensity->pixel_count, expected.pixel_count) << to_log_text(r);
        }
    }
}

TEST(CalcIntensities, MethodNoneSubtractsNothing) {
    ImageData image = decoded_image(10, 10, 7);
    Lane lane = lane_with(roi(2, 2, 3, 3));
    lane.settings.background_detection_method = kNone;
    // Method None must replace this preset 99 with 0.
    lane.background_threshold = 99;
    image.lanes.push_back(lane);
    image.calc_intensities();
    EXPECT_EQ(image.lanes[0].background_threshold, 0u);
    // Nine pixels of 7 sum to 63 with nothing subtracted, so the adjusted sum equals the raw one.
    EXPECT_EQ(image.lanes[0].roi->intensity, (Intensity{63, 0, 9, std::nullopt, {}, {}}));
    EXPECT_EQ(image.lanes[0].roi->intensity->adjusted_sum(), 63u);
}

TEST(CalcIntensities, MedianAtTheImageEdges) {
    // Rows 0..3 hold the values 10, 20, 30, 40 across the whole width.
    std::vector<std::uint8_t> pixels;
    for (const std::uint8_t v : {10, 20, 30, 40}) pixels.insert(pixels.end(), 4, v);
    ImageData image = decoded_image(4, 4, pixels);
    image.lanes.push_back(lane_with(roi(0, 0, 4, 1)));  // touches the top: rows 1..3 below only
    image.lanes.push_back(lane_with(roi(0, 0, 4, 4)));  // full height: nothing above or below
    image.lanes.push_back(lane_with(roi(0, 2, 4, 1)));  // rows 0, 1 above and 3 below
    image.lanes[1].background_threshold = 5;
    image.calc_intensities();
    // Twelve values of 20, 30 and 40; the middle pair is 30 and 30.
    EXPECT_EQ(image.lanes[0].background_threshold, 30u);
    // With no neighbours the threshold is 0, which overwrites the preset 5.
    EXPECT_EQ(image.lanes[1].background_threshold, 0u);
    EXPECT_EQ(image.lanes[2].background_threshold, 20u) << "median of {10, 20, 40} x 4";
}

TEST(CalcIntensities, RoiHalfOutsideSumsInsidePixelsOverItsFullArea) {
    ImageData image = decoded_image(10, 10, 2);
    Lane lane = lane_with(roi(5, 8, 10, 4));
    lane.settings.background_detection_method = kNone;
    image.lanes.push_back(lane);
    image.calc_intensities();
    // Only columns 5..9 and rows 8..9 lie inside, giving 10 pixels of 2, while the count is the
    // full 10 x 4 area.
    EXPECT_EQ(image.lanes[0].roi->intensity->raw_summed, 2u * 5 * 2);
    EXPECT_EQ(image.lanes[0].roi->intensity->pixel_count, 40u);
}

TEST(CalcIntensities, OtsuLanesShareOneLevelAndLanesWithoutRoiKeepTheirThreshold) {
    std::vector<std::uint8_t> pixels(100, 20);
    // Rows 0..4 hold 20 and rows 5..9 hold 200, so each 2-column lane spans both values.
    std::fill(pixels.begin() + 50, pixels.end(), 200);
    ImageData image = decoded_image(10, 10, pixels);
    for (const std::uint32_t x : {0u, 5u}) {
        Lane lane = lane_with(roi(x, 0, 2, 10));
        lane.settings.background_detection_method = kOtsu;
        image.lanes.push_back(lane);
    }
    Lane empty;
    empty.background_threshold = 17;
    image.lanes.push_back(empty);
    image.calc_intensities();
    EXPECT_EQ(image.lanes[0].background_threshold, otsu_level(image.processor->gray_image));
    EXPECT_EQ(image.lanes[0].background_threshold, image.lanes[1].background_threshold);
    // A lane without an ROI is skipped and keeps its threshold.
    EXPECT_EQ(image.lanes[2].background_threshold, 17u);
}

TEST(CalcIntensities, WithoutDecodedPixelsStoredValuesStay) {
    ImageData image;
    Lane lane = lane_with(roi(0, 0, 2, 2));
    lane.roi->intensity = Intensity{5, 1, 4, 2.0, {0.5}, {0.25}};
    lane.background_threshold = 3;
    image.lanes.push_back(lane);
    const ImageData before = image;
    log::Capture capture;
    image.calc_intensities();
    EXPECT_EQ(image, before);
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Calculating intensities"));
    // Without pixels the work stops after the debug record, before any normalizing record is
    // logged.
    EXPECT_EQ(capture.count("Normalizing intensities for Unnamed"), 0u);
}

// A sum past the 32-bit fields saturates at their largest value with a
// warning instead of wrapping to a small number.
TEST(CalcIntensities, SumsBeyondThirtyTwoBitsSaturate) {
    // 4105 x 4104 pixels of 255 sum to 4295964600, past 4294967295.
    ImageData image = decoded_image(4105, 4104, 255);
    // The ROI reaches far past the image. Only its 4105 x 4104 inside pixels are summed, but its
    // area is taken as 70000 x 70000.
    Lane lane = lane_with(roi(0, 0, 70000, 70000));
    lane.settings.background_detection_method = kNone;
    image.lanes.push_back(lane);
    log::Capture capture;
    image.calc_intensities();
    const Intensity& v = *image.lanes[0].roi->intensity;
    EXPECT_EQ(v.raw_summed, 4294967295u);
    EXPECT_EQ(v.background, 0u);
    EXPECT_EQ(v.pixel_count, 4294967295u) << "70000 x 70000 does not fit either";
    std::size_t warnings = 0;
    for (const log::Record& record : capture.records()) {
        if (record.level == log::Level::warn && record.target == "kst_common::models::region") ++warnings;
    }
    // Two warnings under the region target, matching the two saturated fields.
    EXPECT_EQ(warnings, 2u);
}

// Prints the bytes as numbers so gtest failure messages don't show them as characters.
void PrintTo(const std::vector<std::uint8_t>& values, std::ostream* os) {
    *os << '{';
    for (const std::uint8_t v : values) *os << int(v) << ' ';
    *os << '}';
}

}  // namespace

// Kept outside the anonymous namespace so gtest can find it by the argument's type when printing a
// mismatched case.
void PrintTo(const SurroundingPixels& p, std::ostream* os) {
    PrintTo(p.top, os);
    PrintTo(p.bottom, os);
    PrintTo(p.left, os);
    PrintTo(p.right, os);
}

namespace {

TEST(SurroundingPixels, BandsAroundTheRoiNearestFirstWithoutCorners) {
    // 6 x 6 image, pixel (x, y) = 10 y + x.
    std::vector<std::uint8_t> pixels;
    // Each value spells its position, so 42 is x = 2, y = 4, and the expected bands read as
    // coordinates.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) pixels.push_back(static_cast<std::uint8_t>(10 * y + x));
    }
    const ImageData image = decoded_image(6, 6, pixels);
    const GrayImage& gray = image.processor->gray_image;
    struct Case {
        Region region;
        std::uint32_t thickness;
        SurroundingPixels expected;
    };
    // Bands run outward from the ROI, nearest first, and stop at the image edge. For roi(2, 2, 2,
    // 2) at thickness 3, the top band is row 1 then row 0 (12, 13, 2, 3). Left and right bands
    // span only the ROI's rows, so corners are never included.
    const Case cases[] = {
        {roi(2, 2, 2, 2), 1, {{12, 13}, {42, 43}, {21, 31}, {24, 34}}},
        {roi(2, 2, 2, 2), 3, {{12, 13, 2, 3}, {42, 43, 52, 53}, {21, 31, 20, 30}, {24, 34, 25, 35}}},
        {roi(4, 0, 5, 1), 2, {{}, {14, 15, 24, 25}, {3, 2}, {}}},  // clipped at the top and right
        {roi(1, 1, 0, 2), 1, {{}, {}, {10, 20}, {11, 21}}},       // no width: no top or bottom
        {roi(1, 1, 2, 0), 1, {{1, 2}, {11, 12}, {}, {}}},         // no height: no left or right
        {roi(1, 1, 2, 2), 0, {}},
        // Wholly right of or below the image: only bands that reach into it.
        {roi(7, 1, 2, 2), 2, {{}, {}, {15, 25}, {}}},
        {roi(1, 7, 2, 2), 3, {{51, 52, 41, 42}, {}, {}, {}}},
    };
    // For roi(7, 1, 2, 2) at thickness 2, the left band covers columns 6 and 5, and only column 5
    // lies inside, giving 15 and 25.
    for (const Case& c : cases) {
        EXPECT_EQ(c.region.get_surrounding_pixels(gray, c.thickness), c.expected)
            << to_log_text(c.region) << " thickness " << c.thickness;
    }
}

TEST(SurroundingPixels, MedianOfTopAndBottomOnly) {
    struct Case {
        SurroundingPixels pixels;
        std::uint8_t median;
    };
    // Only the top and bottom bands count. {40, 10} and {30, 20} sort to 10, 20, 30, 40, whose
    // middle pair 20 and 30 gives 25. Left and right values are ignored, none above or below gives
    // 0, and two 255s give 255 without wrapping.
    const Case cases[] = {
        {{{40, 10}, {30, 20}, {}, {}}, 25},
        {{{10}, {21}, {}, {}}, 15},
        {{{7}, {}, {200, 200}, {200}}, 7},
        {{{}, {}, {9}, {9}}, 0},
        {{{255, 255}, {}, {}, {}}, 255},
        {{{1, 2, 3}, {250, 251}, {}, {}}, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(c.pixels.median_top_bottom(), c.median);
}

TEST(LoadingControlFactors, LargestValueOverEachValue) {
    using Values = std::vector<std::optional<std::uint32_t>>;
    using Factors = std::vector<std::optional<double>>;
    struct Case {
        Values values;
        Factors factors;
    };
    // The largest present value is divided by each value, so {absent, 50, 100} gives 100 / 50 = 2
    // and 100 / 100 = 1. Absent entries stay absent, a largest value of 0 leaves every factor
    // unset, and a 0 beside 100 gives infinity.
    const Case cases[] = {
        {{std::nullopt, 50u, 100u}, {std::nullopt, 2.0, 1.0}},
        {{0u, 0u}, {std::nullopt, std::nullopt}},
        {{0u, 100u}, {kInf, 1.0}},
        {{std::nullopt}, {std::nullopt}},
        {{}, {}},
        {{4294967295u, 1u}, {1.0, 4294967295.0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Intensity::calc_loading_control_factors(c.values), c.factors);
}

// An image whose lanes have adjusted sums given by 1-pixel-high ROIs of value
// 1 (method None), so a lane of width s sums to s.
ImageData image_with_sums(const std::vector<std::uint32_t>& sums, const std::string& name = "gel.png") {
    // Lanes sit side by side from x = 0, so the sums must add up to at most the 1000-pixel width.
    ImageData image = decoded_image(1000, 1, std::vector<std::uint8_t>(1000, 1), name);
    std::uint32_t x = 0;
    for (const std::uint32_t s : sums) {
        Lane lane = lane_with(roi(x, 0, s, 1));
        lane.settings.background_detection_method = kNone;
        image.lanes.push_back(lane);
        x += s;
    }
    return image;
}

TEST(CalcIntensities, InternalAndLoadingAdjustedControlFactors) {
    ImageData image = image_with_sums({100, 400, 300});
    // The two control lanes' adjusted sums, 100 and 400, give internal factors 1 / 100 and 1 /
    // 400, the same list on every lane.
    image.lanes[0].is_control = true;
    image.lanes[1].is_control = true;
    // The control copy's stored raw sums 50, 100, 70 give loading factors 2, 1, 10/7.
    ImageData control = image_with_sums({1, 1, 1}, "control.png");
    // Only the raw sum feeds the loading factor; this background of 40 plays no part.
    control.lanes[0].roi->intensity = Intensity{50, 40, 1, std::nullopt, {}, {}};
    control.lanes[1].roi->intensity = Intensity{100, 0, 1, std::nullopt, {}, {}};
    control.lanes[2].roi->intensity = Intensity{70, 0, 1, std::nullopt, {}, {}};
    image.associated_control_image = control;
    image.calc_intensities();

    for (const Lane& lane : image.lanes) {
        EXPECT_EQ(lane.roi->intensity->internal_factors, (std::vector<double>{0.01, 0.0025}));
        // Each loading-adjusted factor is 1 over loading factor times sum: 1 / (2 x 100) = 0.005
        // and 1 / (1 x 400) = 0.0025.
        EXPECT_EQ(lane.roi->intensity->loading_adjusted_internal_factors, (std::vector<double>{0.005, 0.0025}));
    }
    EXPECT_EQ(image.lanes[0].roi->intensity->loading_factor, 2.0);
    EXPECT_EQ(image.lanes[1].roi->intensity->loading_factor, 1.0);
    EXPECT_EQ(image.lanes[2].roi->intensity->loading_factor, 100.0 / 70.0);
    EXPECT_EQ(image.associated_control_image->lanes, control.lanes) << "the control copy is not recalculated";
}

TEST(CalcIntensities, ControlLaneWithoutIntensityOrSumZero) {
    ImageData image = image_with_sums({10, 20, 30});
    image.lanes[1].is_control = true;
    ImageData control = image_with_sums({1, 1, 1}, "control.png");
    // A control lane without intensity leaves that lane's loading factor unset.
    control.lanes[0].roi->intensity.reset();
    // A raw sum of 0 against the largest value, 60, gives 60 / 0, which is infinity.
    control.lanes[1].roi->intensity = Intensity{0, 0, 1, std::nullopt, {}, {}};
    control.lanes[2].roi->intensity = Intensity{60, 0, 1, std::nullopt, {}, {}};
    image.associated_control_image = control;
    image.calc_intensities();
    EXPECT_EQ(image.lanes[0].roi->intensity->loading_factor, std::nullopt);
    EXPECT_EQ(image.lanes[1].roi->intensity->loading_factor, kInf);
    EXPECT_EQ(image.lanes[2].roi->intensity->loading_factor, 1.0);
    EXPECT_EQ(image.lanes[2].roi->intensity->loading_adjusted_internal_factors, (std::vector<double>{0.0}))
        << "1 / (inf x 20)";
}

TEST(CalcIntensities, MismatchedControlImageLeavesLoadingFactorsUnset) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> control_sums;
        int drop_roi;  // lane of the control copy that loses its ROI, -1 for none
    };
    const Case cases[] = {
        {"one lane more", {5, 5, 5}, -1},
        {"one lane fewer", {5}, -1},
        {"ROI where the image has none", {5, 5}, 1},
    };
    // Each case changes the control copy so its lanes no longer pair one to one with the image's.
    // The third drops the ROI of control lane 1 while image lane 1 keeps its own.
    for (const Case& c : cases) {
        ImageData image = image_with_sums({10, 20}, "blot.png");
        image.lanes[0].is_control = true;
        ImageData control = image_with_sums(c.control_sums, "control.png");
        for (Lane& lane : control.lanes) lane.roi->intensity = Intensity{5, 0, 1, std::nullopt, {}, {}};
        if (c.drop_roi >= 0) control.lanes[static_cast<std::size_t>(c.drop_roi)].roi.reset();
        image.associated_control_image = control;
        log::Capture capture;
        image.calc_intensities();
        EXPECT_TRUE(capture.contains(log::Level::warn, kTarget, "Loading control control.png does not match blot.png"))
            << c.what;
        // Internal factors need only this image's control lane, with sum 10, so 1 / 10 = 0.1 is
        // still set even though the loading factors are not.
        for (const Lane& lane : image.lanes) {
            EXPECT_EQ(lane.roi->intensity->loading_factor, std::nullopt) << c.what;
            EXPECT_TRUE(lane.roi->intensity->loading_adjusted_internal_factors.empty()) << c.what;
            EXPECT_EQ(lane.roi->intensity->internal_factors, (std::vector<double>{0.1})) << c.what;
        }
    }
}

TEST(CalcIntensities, WithoutControlsBothFactorListsStayEmpty) {
    ImageData image = image_with_sums({10, 20});
    log::Capture capture;
    image.calc_intensities();
    for (const Lane& lane : image.lanes) {
        // With method None over pixels of 1, each lane's raw and adjusted sums equal its width,
        // and nothing else is filled in.
        EXPECT_EQ(lane.roi->intensity, (Intensity{lane.roi->width, 0, lane.roi->width, std::nullopt, {}, {}}));
    }
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Normalizing intensities for gel.png"));
}

}  // namespace
}  // namespace kst
