#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "image_processing/band_detection_model.h"
#include "models/image_data.h"
#include "models/settings.h"
#include "platform/log/capture.h"
#include "support/decoded_images.h"
#include "support/synthetic_gel.h"

namespace kst {
namespace {

// Each test runs in its own process: the feature starts on and no model is
// loaded.

constexpr std::string_view kTarget = "kst_common::models::image_data";

using test::roi;

struct Rect {
    std::uint32_t x0, y0, x1, y1;  // inclusive
};

// A grey image (as the grey copy shows it) of white rectangles on black.
ImageData rectangles(std::uint32_t w, std::uint32_t h, const std::vector<Rect>& rects) {
    std::vector<std::uint8_t> px(std::size_t{w} * h, 0);
    for (const Rect& r : rects)
        for (std::uint32_t y = r.y0; y <= r.y1; ++y)
            for (std::uint32_t x = r.x0; x <= r.x1; ++x) px[std::size_t{y} * w + x] = 255;
    ImageData image;
    image.processor.emplace(DecodedImage::make(PixelLayout::Gray8, w, h, std::move(px)), false);
    return image;
}

// A small gel read with the grey copy inverted, as the program does.
struct Gel {
    ImageData image;
    std::vector<Region> bands;  // true band boxes, left to right
};

// A stored picture of the synthetic size read with the given invert setting.
Gel read_gel(PixelLayout layout, SampleBuffer samples, std::vector<Region> bands, bool invert) {
    Gel gel;
    gel.image.processor.emplace(
        DecodedImage::make(layout, test::SyntheticGel::kWidth, test::SyntheticGel::kHeight, std::move(samples)),
        invert);
    gel.bands = std::move(bands);
    return gel;
}

Gel small_gel(int lanes, bool light_bands) {
    test::SyntheticGel stored = test::small_gel(lanes, light_bands);
    return read_gel(PixelLayout::Gray8, std::move(stored.pixels), std::move(stored.bands), true);
}

// The dim blot read with the given invert setting.
Gel dim_blot(int lanes, double peak, bool invert) {
    test::SyntheticBlot stored = test::dim_blot(lanes, peak);
    return read_gel(PixelLayout::Gray16, std::move(stored.samples), std::move(stored.bands), invert);
}

double iou(const Region& a, const Region& b) {
    const double ix = std::min<double>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double iy = std::min<double>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (ix <= 0 || iy <= 0) return 0.0;
    return ix * iy / (double(a.width) * a.height + double(b.width) * b.height - ix * iy);
}

// Every true band after the reference has a region overlapping it well, and
// there are no other regions.
void expect_bands_found(const std::vector<Region>& got, const std::vector<Region>& bands) {
    ASSERT_EQ(got.size(), bands.size());
    for (std::size_t i = 1; i < bands.size(); ++i) EXPECT_GE(iou(got[i], bands[i]), 0.5) << "lane " << i;
}

void use_network(bool on) { settings::set_feature_enabled(Feature::AiBandDetection, on); }

TEST(RoiDetection, WithoutPixelsTheResultIsEmpty) {
    ImageData image;
    EXPECT_TRUE(image.roi_detection(roi(0, 0, 10, 10)).empty());
}

TEST(RoiDetection, NetworkFindsTheLanesOfASmallGel) {
    ASSERT_TRUE(band_detection_model::try_load());
    const Gel gel = small_gel(6, false);
    const auto regions = gel.image.roi_detection(gel.bands.front());
    expect_bands_found(regions, gel.bands);
}

// The network rescales the picture's grey levels itself: bands 5 grey
// levels over the ground are found in either polarity of the grey copy.
TEST(RoiDetection, NetworkFindsTheLanesOfADimSixteenBitBlot) {
    ASSERT_TRUE(band_detection_model::try_load());
    for (const bool invert : {true, false}) {
        const Gel gel = dim_blot(6, 5.0, invert);
        SCOPED_TRACE(invert ? "read inverted" : "read as stored");
        expect_bands_found(gel.image.roi_detection(gel.bands.front()), gel.bands);
    }
}

TEST(RoiDetection, ThresholdPathFindsTheLanesOfASmallGel) {
    use_network(false);
    const Gel gel = small_gel(6, false);
    expect_bands_found(gel.image.roi_detection(gel.bands.front()), gel.bands);
}

// Light bands stored (a fluorescence scan) and read inverted: the grey copy
// shows dark bands on a light ground. The Otsu threshold then takes the
// ground, which fails the position filter, so the threshold path returns the
// reference alone while the network still finds the bands. That tells the
// two paths apart.
TEST(RoiDetection, PathChoiceFollowsTheSwitchAndTheModelSlot) {
    const Gel gel = small_gel(5, true);
    const Region& ref = gel.bands.front();

    EXPECT_EQ(gel.image.roi_detection(ref).size(), 1u) << "feature on, no model loaded";
    ASSERT_TRUE(band_detection_model::try_load());
    expect_bands_found(gel.image.roi_detection(ref), gel.bands);

    use_network(false);
    EXPECT_EQ(gel.image.roi_detection(ref).size(), 1u) << "feature off, model loaded";
    use_network(true);
    {
        auto held = BAND_DETECTION_MODEL().try_lock();
        ASSERT_TRUE(held);
        EXPECT_EQ(gel.image.roi_detection(ref).size(), 1u) << "model slot busy";
    }
    BAND_DETECTION_MODEL().poison();
    EXPECT_EQ(gel.image.roi_detection(ref).size(), 1u) << "model slot poisoned";
}

std::uint64_t network_runs() { return (**BAND_DETECTION_MODEL().try_lock())->run_count(); }

// Position and size of every region (ids are new in every result).
std::vector<std::array<std::uint32_t, 4>> boxes(const std::vector<Region>& regions) {
    std::vector<std::array<std::uint32_t, 4>> out;
    for (const Region& r : regions) out.push_back({r.x, r.y, r.width, r.height});
    return out;
}

// The network runs once per grey copy and session: a second reference on the
// same picture, or on a copy of the record (which shares its pixels), reuses
// the outlines; the invert switch builds a new grey copy and runs it again.
TEST(RoiDetection, NetworkRunsOncePerGreyCopy) {
    ASSERT_TRUE(band_detection_model::try_load());
    Gel gel = small_gel(6, false);
    const Region& first_ref = gel.bands.front();
    const Region& second_ref = gel.bands[1];

    expect_bands_found(gel.image.roi_detection(first_ref), gel.bands);
    EXPECT_EQ(network_runs(), 1u);
    const auto second = gel.image.roi_detection(second_ref);
    const ImageData snapshot = gel.image;
    const auto from_snapshot = snapshot.roi_detection(first_ref);
    EXPECT_EQ(network_runs(), 1u);

    // The same pixels in a new buffer run again and give the same regions.
    Gel fresh = small_gel(6, false);
    EXPECT_EQ(boxes(fresh.image.roi_detection(second_ref)), boxes(second));
    EXPECT_EQ(boxes(fresh.image.roi_detection(first_ref)), boxes(from_snapshot));
    EXPECT_EQ(network_runs(), 2u);

    gel.image.processor->update_invert_state(false);
    EXPECT_FALSE(gel.image.roi_detection(first_ref).empty());
    EXPECT_EQ(network_runs(), 3u);
    gel.image.processor->update_invert_state(true);
    expect_bands_found(gel.image.roi_detection(first_ref), gel.bands);
    EXPECT_EQ(network_runs(), 4u);
}

TEST(RoiDetection, FailedModelLoadFallsBackToTheThresholdPath) {
    onnx::set_library_path("/nonexistent/libonnxruntime.so.1");
    EXPECT_FALSE(band_detection_model::try_load());
    EXPECT_EQ(**BAND_DETECTION_MODEL_LOAD_STATE().try_lock(), ModelLoadState::Failed);
    const Gel light = small_gel(5, true);
    EXPECT_EQ(light.image.roi_detection(light.bands.front()).size(), 1u);
    const Gel dark = small_gel(5, false);
    expect_bands_found(dark.image.roi_detection(dark.bands.front()), dark.bands);
}

// The position filter, on white rectangles found by the threshold path. The
// reference at x 10, width 20, y 100 in a 400 x 300 image leaves x from 31
// to 379 and, with height 40 (margin 60), tops from 41 to 199.
TEST(RoiDetection, PositionFilterBoundsAreExclusive) {
    use_network(false);
    struct Case {
        const char* what;
        std::uint32_t ref_height;
        Rect rect;
        bool kept;
    };
    const Case cases[] = {
        {"starts at the reference's right edge", 40, {30, 110, 39, 120}, false},
        {"starts one right of it", 40, {31, 110, 40, 120}, true},
        {"starts one reference width before the right edge", 40, {380, 110, 389, 120}, false},
        {"starts just before that", 40, {379, 110, 388, 120}, true},
        {"top at y - margin", 40, {100, 40, 109, 50}, false},
        {"top just below it", 40, {100, 41, 109, 51}, true},
        {"top at the lower bound", 40, {100, 200, 109, 210}, false},
        {"top just above it", 40, {100, 199, 109, 209}, true},
        {"margin 62 for height 41", 41, {100, 38, 109, 48}, false},
        {"inside margin 62", 41, {100, 39, 109, 49}, true},
    };
    for (const Case& c : cases) {
        const ImageData image = rectangles(400, 300, {c.rect});
        const auto regions = image.roi_detection(roi(10, 100, 20, c.ref_height));
        const bool found = std::ranges::any_of(regions, [&](const Region& r) {
            return r.x == c.rect.x0 && r.y == c.rect.y0 && r.width == c.rect.x1 - c.rect.x0 && r.height == c.rect.y1 - c.rect.y0;
        });
        EXPECT_EQ(found, c.kept) << c.what;
    }
}

TEST(RoiDetection, ResultStartsWithTheUnchangedReference) {
    use_network(false);
    const ImageData image = rectangles(200, 120, {{10, 50, 20, 58}});
    Region ref = roi(0, 50, 5, 8);
    ref.intensity = Intensity{};
    log::Capture capture;
    const auto regions = image.roi_detection(ref);
    ASSERT_EQ(regions.size(), 3u);  // reference, interpolated gap slot, detected outline
    EXPECT_EQ(regions[0], ref);
    const Region& found = regions[2];
    EXPECT_EQ((std::array{found.x, found.y, found.width, found.height}), (std::array<std::uint32_t, 4>{10, 50, 10, 8}));
    EXPECT_FALSE(found.intensity);
    EXPECT_NE(found.id, ref.id);
    EXPECT_NE(regions[1].id, found.id);
    for (const char* line : {"Detected Contour Count: 1", "Local Count: 1", "Relevant count: 1", "Contours: 1 Regions: 2",
                             "Interpolated count: 1"})
        EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, line)) << line;
}

TEST(RoiDetection, NothingPassingTheFilterLeavesTheReferenceAlone) {
    use_network(false);
    const ImageData image = rectangles(200, 120, {{2, 2, 12, 12}});
    log::Capture capture;
    const Region ref = roi(100, 60, 10, 10);
    EXPECT_EQ(image.roi_detection(ref), std::vector<Region>{ref});
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Local Count: 0"));
    EXPECT_TRUE(capture.contains(log::Level::debug, kTarget, "Interpolated count: 0"));
}

TEST(RegionInterpolate, FillsGapsWithReferenceSizedRegions) {
    using Boxes = std::vector<std::array<std::uint32_t, 4>>;
    struct Case {
        const char* what;
        std::vector<Region> in;
        Boxes want;
    };
    const Case cases[] = {
        {"two slots in a gap of 25",
         {roi(0, 100, 10, 20), roi(35, 130, 10, 20)},
         {{0, 100, 10, 20}, {11, 110, 10, 20}, {22, 120, 10, 20}, {35, 130, 10, 20}}},
        {"a gap of exactly one width is filled exactly",
         {roi(0, 0, 10, 20), roi(20, 0, 10, 20)},
         {{0, 0, 10, 20}, {10, 0, 10, 20}, {20, 0, 10, 20}}},
        {"a gap one pixel narrower gets nothing", {roi(0, 0, 10, 20), roi(19, 0, 10, 20)}, {{0, 0, 10, 20}, {19, 0, 10, 20}}},
        {"y 2.5 rounds away from zero",
         {roi(0, 0, 10, 20), roi(20, 5, 10, 20)},
         {{0, 0, 10, 20}, {10, 3, 10, 20}, {20, 5, 10, 20}}},
        {"overlapping neighbours get nothing", {roi(0, 0, 10, 20), roi(5, 0, 10, 20)}, {{0, 0, 10, 20}, {5, 0, 10, 20}}},
        {"a single region is left alone", {roi(7, 7, 3, 3)}, {{7, 7, 3, 3}}},
        {"a reference of width 0 fills nothing", {roi(0, 0, 0, 5), roi(50, 0, 8, 5)}, {{0, 0, 0, 5}, {50, 0, 8, 5}}},
        {"later neighbours use the detected sizes for their gap",
         {roi(0, 0, 10, 10), roi(12, 0, 4, 10), roi(40, 10, 4, 10)},
         {{0, 0, 10, 10}, {12, 0, 4, 10}, {17, 3, 10, 10}, {28, 7, 10, 10}, {40, 10, 4, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<Region> regions = c.in;
        Region::interpolate(regions);
        EXPECT_EQ(boxes(regions), c.want) << c.what;
        for (const Region& r : regions) {
            const bool added = std::ranges::none_of(c.in, [&](const Region& o) { return o.id == r.id; });
            EXPECT_FALSE(added && r.intensity) << c.what;
        }
    }
}

TEST(RegionInterpolate, KeepsTheOrderOfEqualXAndLogs) {
    log::Capture capture;
    Region a = roi(0, 0, 10, 5), b = roi(30, 0, 10, 5), c = roi(30, 9, 10, 5);
    std::vector<Region> regions{a, c, b};
    Region::interpolate(regions);
    ASSERT_EQ(regions.size(), 5u);
    EXPECT_EQ(regions[3].id, c.id);
    EXPECT_EQ(regions[4].id, b.id);
    EXPECT_TRUE(capture.contains(log::Level::debug, "kst_common::models::region", "Backfilling missing ROIs"));
}

}  // namespace
}  // namespace kst
