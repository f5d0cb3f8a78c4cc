/*
 * Tests the records behind an experiment. It covers the defaults of Experiment, ImageData and
 * Lane, which fields feed hash_value and which only equality, and how equality treats reals and
 * paths. It also checks that kept copies hold no decoded pixels, that copies of nested control
 * images are deep, and the text fmt gives for a region. Stored fields change both the hash and
 * equality. Run-time fields and file locations change only equality. Decoded pixels and their load
 * state change neither.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/experiment.h"
#include "support/sample_records.h"

namespace kst {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Four grey bytes for a 2 x 2 image; the vector built from them copies the values.
std::uint8_t kGray[] = {1, 2, 3, 4};

// Gives an ImageProcessor over 2 x 2 Gray8 pixels, for the tests that need an image holding
// decoded pixels.
ImageProcessor small_processor() {
    return ImageProcessor(DecodedImage::make(PixelLayout::Gray8, 2, 2, std::vector<std::uint8_t>(kGray, kGray + 4)), false);
}

TEST(Records, NewExperimentStartsOnTheMetadataTab) {
    const Experiment experiment;
    // A new experiment opens on the Metadata tab, with index 0 for both the current and the last
    // tab.
    EXPECT_EQ(experiment.current_tab, (TabState{0, TabCategory::Metadata, 0, TabCategory::Metadata}));
    EXPECT_EQ(experiment.metadata.name, "New Experiment");
    EXPECT_TRUE(experiment.metadata.description.empty());
    EXPECT_FALSE(experiment.metadata.workspace.has_value());
    // Two default-built metadata records differ, so a UUID is drawn each time one is built.
    EXPECT_NE(ExperimentMetadata().uuid, ExperimentMetadata().uuid) << "each default draws a new UUID";
}

TEST(Records, DefaultsOfImagesAndLanes) {
    const ImageData image;
    EXPECT_EQ(image.name, "Unnamed");
    // Because invert is on by default, the load tests expect an inverted grey copy.
    EXPECT_TRUE(image.settings.invert);
    EXPECT_EQ(image.load_state, ImageLoadState::NotTried);
    EXPECT_FALSE(image.odd_width_toggle || image.odd_height_toggle);
    const Lane lane;
    EXPECT_FALSE(lane.is_control);
    EXPECT_TRUE(lane.settings.is_open);
    EXPECT_EQ(lane.settings.background_detection_method, BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom);
}

// Changes that are stored must change the hash; run-time ones and the file
// location must not, although they still make the records unequal. The
// decoded pixels and their load state are a cache of the file: an image
// equals itself decoded or not.
TEST(Records, HashFollowsStoredFieldsOnlyAndEqualityLeavesOutThePixels) {
    const Experiment base = test::experiment_with(2, 3);
    struct Case {
        const char* what;
        std::function<void(Experiment&)> change;
        bool changes_hash;
        bool unequal = true;
    };
    // Each case changes one field of a copy of base. changes_hash and unequal are checked
    // separately because they part ways for run-time fields. For load_state and pixels, the
    // default unequal = true is overridden to false.
    const Case cases[] = {
        {"name", [](Experiment& e) { e.metadata.name += "!"; }, true},
        {"description", [](Experiment& e) { e.metadata.description = std::string("d"); }, true},
        {"workspace", [](Experiment& e) { e.metadata.workspace = "/elsewhere"; }, true},
        {"tab", [](Experiment& e) { e.current_tab.category = TabCategory::Data; }, true},
        {"last tab", [](Experiment& e) { e.current_tab.last_ind = 1; }, true},
        {"is_open", [](Experiment& e) { e.data.images[0].lanes[1].settings.is_open = false; }, true},
        {"is_control", [](Experiment& e) { e.data.images[1].lanes[0].is_control = true; }, true},
        {"roi x", [](Experiment& e) { e.data.images[0].lanes[2].roi->x += 1; }, true},
        {"roi height", [](Experiment& e) { e.data.images[0].lanes[2].roi->height += 1; }, true},
        {"threshold", [](Experiment& e) { e.data.images[0].lanes[0].background_threshold = 1; }, true},
        {"method", [](Experiment& e) { e.data.images[0].lanes[0].settings.background_detection_method = BackgroundDetectionMethod::None; }, true},
        {"invert", [](Experiment& e) { e.data.images[0].settings.invert = false; }, true},
        {"factor", [](Experiment& e) { e.data.images[0].lanes[0].roi->intensity->internal_factors.push_back(1.0); }, true},
        {"control copy", [](Experiment& e) { e.data.images[1].associated_control_image = e.data.images[0]; }, true},
        {"state_file", [](Experiment& e) { e.state_file = "/other.kst"; }, false},
        {"base_path", [](Experiment& e) { e.data.images[0].base_path = "/data"; }, false},
        {"toggle", [](Experiment& e) { e.data.images[0].odd_width_toggle = true; }, false},
        {"load_state", [](Experiment& e) { e.data.images[0].load_state = ImageLoadState::Failed; }, false, false},
        {"pixels",
         [](Experiment& e) {
             // Setting pixels also sets Loaded, as a finished load would. Neither the processor
             // nor the state is seen by the equality operator or by the hash.
             e.data.images[0].processor = small_processor();
             e.data.images[0].load_state = ImageLoadState::Loaded;
         },
         false, false},
    };
    // Taken once from base; each case compares its changed copy against this value.
    const std::uint64_t base_hash = hash_value(base);
    for (const Case& c : cases) {
        Experiment changed = base;
        c.change(changed);
        EXPECT_EQ(changed != base, c.unequal) << c.what;
        EXPECT_EQ(hash_value(changed) != base_hash, c.changes_hash) << c.what;
    }
}

// Undo points and save snapshots keep no pixels, and neither does a
// loading-control copy (nothing reads its pixels); the image they came from
// keeps its own.
TEST(Records, KeptCopiesHoldNoDecodedPixels) {
    // Two images with one lane each; image 0 is given decoded pixels and marked Loaded.
    Experiment experiment = test::experiment_with(2, 1);
    ImageData& decoded = experiment.data.images[0];
    decoded.processor = small_processor();
    decoded.load_state = ImageLoadState::Loaded;
    // The weak_ptr watches the grey buffer without owning it, so use_count below counts only the
    // owners that remain.
    const std::weak_ptr<const GrayBytes> gray = decoded.processor->gray_image.pixels;

    // without_pixels drops the processor and resets load_state to NotTried. The result still
    // equals and hashes like the original, since pixels are outside both.
    const Experiment kept = experiment.without_pixels();
    EXPECT_FALSE(kept.data.images[0].processor);
    EXPECT_EQ(kept.data.images[0].load_state, ImageLoadState::NotTried) << "restoring it decodes again";
    EXPECT_EQ(kept, experiment);
    EXPECT_EQ(hash_value(kept), hash_value(experiment));

    ImageData& user = experiment.data.images[1];
    // The control copy takes the decoded image's lanes but not its processor, so the grey buffer
    // keeps a single owner.
    user.update_loading_control(&decoded);
    ASSERT_TRUE(user.associated_control_image);
    EXPECT_FALSE(user.associated_control_image->processor);
    EXPECT_EQ(user.associated_control_image->lanes, decoded.lanes);
    EXPECT_EQ(gray.use_count(), 1) << "only the decoded image holds its grey copy";
}

// An absent loading_factor hashes like negative infinity, so equal hashes do not imply equal
// records; equality still tells the two apart.
TEST(Records, AbsentLoadingFactorHashesLikeNegativeInfinityButIsUnequal) {
    Intensity absent;
    Intensity negative_infinity;
    negative_infinity.loading_factor = -kInf;
    Lane a = test::measured_lane(0);
    Lane b = a;
    a.roi->intensity = absent;
    b.roi->intensity = negative_infinity;
    EXPECT_EQ(hash_value(std::vector{a}), hash_value(std::vector{b}));
    EXPECT_NE(a, b);
}

TEST(Records, RealsCompareAsNumbers) {
    Intensity zero;
    zero.loading_factor = 0.0;
    Intensity negative_zero;
    negative_zero.loading_factor = -0.0;
    // 0.0 and -0.0 compare equal as numbers even though their sign bits differ.
    EXPECT_EQ(zero, negative_zero);

    Experiment with_nan = test::experiment_with(1, 1);
    // A NaN compares unequal to itself. The inequality carries up through the lane, the image, the
    // experiment and an optional holding one, while two empty optionals stay equal.
    with_nan.data.images[0].lanes[0].roi->intensity->internal_factors = {1.0, kNaN};
    const Experiment copy = with_nan;
    EXPECT_NE(copy, with_nan) << "a NaN makes the intensity, lane, image and experiment unequal to themselves";
    EXPECT_NE(copy.data.images[0].lanes[0], with_nan.data.images[0].lanes[0]);
    EXPECT_NE(std::optional<Experiment>(copy), std::optional<Experiment>(with_nan));
    EXPECT_EQ(std::optional<Experiment>(), std::optional<Experiment>());
    EXPECT_NE(std::optional<Experiment>(), std::optional<Experiment>(copy));
}

TEST(Records, PathsCompareByComponents) {
    ImageData a;
    ImageData b;
    a.rel_path = "blots/day1/gel.tif";
    // The doubled slash counts as one separator when paths are compared by components, so the
    // records and their hashes both match.
    b.rel_path = "blots//day1/gel.tif";
    EXPECT_EQ(a, b);
    EXPECT_EQ(hash_value(a), hash_value(b));
}

TEST(Records, CopyDuplicatesNestedControlCopies) {
    ImageData control = test::image_with_lanes("control.tif", 1);
    // Three levels of images: the image holds a control copy, which holds another of its own.
    control.associated_control_image = test::image_with_lanes("inner.tif", 2);
    ImageData image = test::image_with_lanes("gel.tif", 2);
    image.associated_control_image = control;

    ImageData copy = image;
    ASSERT_TRUE(copy.associated_control_image.has_value());
    ASSERT_TRUE(copy.associated_control_image->associated_control_image.has_value());
    EXPECT_EQ(copy, image);
    // Different addresses at each level show that the copy made new nested images instead of
    // sharing them.
    EXPECT_NE(&*copy.associated_control_image, &*image.associated_control_image);
    EXPECT_NE(&*copy.associated_control_image->associated_control_image,
              &*image.associated_control_image->associated_control_image);

    // Clearing the innermost lanes in the copy leaves the original with two lanes and makes the
    // two records unequal.
    copy.associated_control_image->associated_control_image->lanes.clear();
    EXPECT_EQ(image.associated_control_image->associated_control_image->lanes.size(), 2u) << "the copy is independent";
    EXPECT_NE(copy, image);
}

TEST(Records, LogTextForms) {
    Region region;
    // parse gives an optional; dereferencing it relies on the literal parsing.
    region.id = *Uuid::parse("0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c");
    region.x = 120;
    region.y = 85;
    region.width = 40;
    region.height = 18;
    // An absent intensity prints as None, and a present one is wrapped in Some(...).
    EXPECT_EQ(fmt::format("{}", region),
              "Region { id: 0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c, x: 120, y: 85, width: 40, height: 18, intensity: None }");
    // Reals print with a decimal point or an exponent, as 1.0, 1e-5 and inf; an empty list prints
    // as [].
    region.intensity = Intensity{151200, 26640, 720, 0.00001, {1.0, kInf}, {}};
    EXPECT_EQ(fmt::format("{}", region),
              "Region { id: 0f8e2b6a-5c3d-4e1f-9a7b-6c5d4e3f2a1c, x: 120, y: 85, width: 40, height: 18, intensity: "
              "Some(Intensity { raw_summed: 151200, background: 26640, pixel_count: 720, loading_factor: Some(1e-5), "
              "internal_factors: [1.0, inf], loading_adjusted_internal_factors: [] }) }");
    // Enum values print by name.
    EXPECT_EQ(fmt::format("{}", IntensityCalcMethod::NormalizedWoBackground), "NormalizedWoBackground");
}

}  // namespace
}  // namespace kst
