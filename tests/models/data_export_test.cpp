/*
 * Checks the CSV text that `Data::export_intensities_to_csv` builds from lane measurements. The
 * text starts with a header row of image names, followed by one row per lane index with one cell
 * per image. `stored_image` builds undecoded images whose lanes carry fixed intensities, while the
 * last test adds a decoded image whose values are recalculated during export. Each test compares
 * the whole text, so separators, empty cells and line ends are all pinned: rows are joined by
 * newlines, with none after the last row.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "models/data.h"
#include "support/decoded_images.h"

namespace kst {
namespace {

using test::lane_with;
using test::roi;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr auto kMean = IntensityCalcMethod::AverageWoBackground;
constexpr auto kSum = IntensityCalcMethod::SumWoBackground;
constexpr auto kNormalized = IntensityCalcMethod::NormalizedWoBackground;

// An undecoded image whose lanes carry the given stored intensities; a lane
// without one has a ROI but no measurement.
ImageData stored_image(const std::string& name, const std::vector<std::optional<Intensity>>& intensities) {
    ImageData image;
    image.name = name;
    for (const auto& intensity : intensities) {
        Lane lane = lane_with(roi(0, 0, 1, 1));
        // Each lane takes the given value as it is, nullopt included, so a lane can have a ROI but
        // no measurement.
        lane.roi->intensity = intensity;
        image.lanes.push_back(lane);
    }
    return image;
}

// A measurement with adjusted sum `sum` over `pixels` pixels.
Intensity adjusted(std::uint32_t sum, std::uint32_t pixels) {
    // The raw sum is `sum + 7` and the background is 7, so subtracting the background leaves
    // exactly `sum`; for example, adjusted(100, 10) stores 107 and 7.
    return Intensity{sum + 7, 7, pixels, std::nullopt, {}, {}};
}

TEST(IntensityCsv, MeanAndSumTablesLineUpLanesAcrossImages) {
    Data data;
    data.images.push_back(stored_image("a.png", {adjusted(100, 10), adjusted(50, 10)}));
    data.images.push_back(stored_image("b.png", {adjusted(30, 4)}));
    // Mean divides the adjusted sum by the pixel count: 100/10 = 10, 50/10 = 5, 30/4 = 7.5. b.png
    // has one lane only, so its cell in the second row is empty and that row ends with the comma.
    EXPECT_EQ(data.export_intensities_to_csv(kMean), "a.png,b.png\n10,7.5\n5,");
    EXPECT_EQ(data.export_intensities_to_csv(kSum), "a.png,b.png\n100,30\n50,");
}

TEST(IntensityCsv, LayoutEdgeCases) {
    struct Case {
        const char* what;
        Data data;
        IntensityCalcMethod method;
        std::string expected;
    };
    Data no_lanes;
    no_lanes.images.push_back(stored_image("only.tif", {}));
    Data comma;
    comma.images.push_back(stored_image("a,b.png", {adjusted(4, 2)}));
    comma.images.push_back(stored_image("c.png", {adjusted(6, 2)}));
    // Four lanes: no intensity, zero pixels, 3 over 1 pixel, and (added next) a default Lane with
    // no ROI at all.
    Data gaps;
    gaps.images.push_back(stored_image("a.png", {std::nullopt, adjusted(0, 0), adjusted(3, 1)}));
    gaps.images[0].lanes.push_back(Lane{});
    Data clamped;
    // The raw sum 5 is below the background 9, so the sum cell must be 0, not negative or wrapped
    // around.
    clamped.images.push_back(stored_image("a.png", {Intensity{5, 9, 1, std::nullopt, {}, {}}}));
    // Under mean, a zero-pixel lane gives an empty cell, just like a lane without intensity or
    // ROI; under sum the same lane gives 0. No images gives empty text, and an image without lanes
    // gives its name alone.
    const Case cases[] = {
        {"no images", Data{}, kSum, ""},
        {"one image without lanes", no_lanes, kMean, "only.tif"},
        {"names are written as they are", comma, kSum, "a,b.png,c.png\n4,6"},
        {"no intensity, no pixels, no ROI", gaps, kMean, "a.png\n\n\n3\n"},
        {"no intensity, no ROI", gaps, kSum, "a.png\n\n0\n3\n"},
        {"background above the raw sum", clamped, kSum, "a.png\n0"},
    };
    // Each case is taken by value, so each call works on its own copy of the case's Data.
    for (Case c : cases) EXPECT_EQ(c.data.export_intensities_to_csv(c.method), c.expected) << c.what;
}

TEST(IntensityCsv, NormalizedValueTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        std::optional<double> loading_factor;
        std::vector<double> internal;
        std::vector<double> loading_adjusted;
        std::string cell;
    };
    // Rules in order: with a loading factor, a non-empty loading-adjusted list decides (3).
    // Without a loading factor, that list is skipped and the internal factors apply (100 × 0.04 =
    // 4). Internal factors alone ignore the loading factor (100 × 0.01 = 1). The loading factor
    // alone scales the sum. With nothing, the cell is empty.
    const Case cases[] = {
        {"loading-adjusted controls with loading factor", 2.0, {0.5}, {0.01, 0.02}, "3"},
        {"internal controls, loading factor not applied", 2.0, {0.01}, {}, "1"},
        {"loading-adjusted list without loading factor", std::nullopt, {0.04}, {0.5}, "4"},
        {"loading factor alone", 2.5, {}, {}, "250"},
        {"no factors", std::nullopt, {}, {}, ""},
        {"infinite factor", kInf, {}, {}, "inf"},
    };
    for (const Case& c : cases) {
        Data data;
        // An adjusted sum of 100 over 10 pixels: the normalized cell scales the sum, not the mean,
        // so loading factor 2.5 gives 250 rather than 25.
        data.images.push_back(stored_image("a.png", {Intensity{100, 0, 10, c.loading_factor, c.internal,
                                                               c.loading_adjusted}}));
        EXPECT_EQ(data.export_intensities_to_csv(kNormalized), "a.png\n" + c.cell) << c.what;
    }
    Data zero;
    zero.images.push_back(stored_image("a.png", {Intensity{0, 0, 10, kInf, {}, {}}}));
    // 0 × infinity is NaN, which is written as "NaN", while infinity itself is written as "inf".
    EXPECT_EQ(zero.export_intensities_to_csv(kNormalized), "a.png\nNaN") << "inf x 0";
}

TEST(IntensityCsv, DecodedImagesAreRecalculatedBeforeTheirCellsAreWritten) {
    Data data;
    ImageData shown = test::decoded_image(10, 10, 3);
    shown.name = "shown.png";
    Lane lane = lane_with(roi(0, 0, 2, 2));
    lane.settings.background_detection_method = BackgroundDetectionMethod::None;
    // A stale value that export must replace rather than write.
    lane.roi->intensity = Intensity{999, 0, 4, std::nullopt, {}, {}};  // stale
    shown.lanes.push_back(lane);
    data.images.push_back(stored_image("stored.png", {adjusted(40, 4)}));
    data.images.push_back(shown);

    // shown.png's cell is 12, the fresh sum over the 4 pixels of the 2×2 ROI with no background
    // subtraction, not 999. stored.png keeps its stored 40.
    EXPECT_EQ(data.export_intensities_to_csv(kSum), "stored.png,shown.png\n40,12");
    // Export writes the recalculated intensity back into the image's lane, not only into the text.
    EXPECT_EQ(data.images[1].lanes[0].roi->intensity, (Intensity{12, 0, 4, std::nullopt, {}, {}}))
        << "the fresh values stay in the experiment";
    EXPECT_EQ(data.images[0].lanes[0].roi->intensity, adjusted(40, 4));
}

}  // namespace
}  // namespace kst
