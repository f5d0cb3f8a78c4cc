/*
 * Builds a Page over an in-memory experiment of three flat grey PNG images and uses simulated
 * explorer clicks to check when the image workspace decodes an image and when it releases the
 * pixels of one it leaves. The harness owns a temporary folder, the frame driver and the app
 * state. Its draw function redraws the whole page, so every change is seen only after a frame.
 * Other tests check that decoding alone stores no measurement, that a stored change recalculates
 * and hands a fresh copy to an image using it as loading control, and that tabs without an image
 * or a view draw nothing.
 */
#include "widgets/experiment_central.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/image/decode_fixtures.h"
#include "platform/log/capture.h"
#include "support/temp_dir.h"
#include "ui_support/frame_driver.h"
#include "widgets/page.h"

namespace kst::widgets {
namespace {

// The page over an open experiment of three small grey PNG images, the
// first with a measured-to-be lane, changed only by the page's own widgets.
struct ExperimentHarness {
    test::TempDir workspace;
    test::FrameDriver driver;
    AppState state;
    // The lambda captures this, so a copy of the harness would still draw the original's state.
    std::function<void()> draw = [this] { Page{}.show(state, nullptr, driver.ctx()); };

    ExperimentHarness() {
        Experiment experiment;
        // Each image is a 40 × 30 PNG of value 200, registered through create_from with its file
        // name relative to the folder.
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            test::PngFixture png;
            png.width = 40;
            png.height = 30;
            png.samples.assign(40 * 30, 200);
            test::write_png(workspace.path() / name, png);
            experiment.data.images.push_back(*ImageData::create_from(workspace.path(), name));
        }
        // Only image a gets a lane, and its region has no measurement yet, so tests can see
        // whether one gets stored.
        Lane lane;
        lane.roi = Region{Uuid::new_v4(), 5, 5, 10, 10, std::nullopt};
        experiment.data.images[0].lanes.push_back(lane);
        state.current_experiment = std::move(experiment);
        // One frame lays out the page so that the first click can find the explorer entries.
        driver.frame(draw);
    }

    ImageData& image(std::size_t i) { return state.current_experiment->data.images.at(i); }
    TabState& tab() { return state.current_experiment->current_tab; }
    // A click on an explorer entry, then the frames the image workspace
    // needs to decode and lay out the shown image.
    void show(const std::string& entry) {
        driver.click_item(entry, draw);
        driver.frames(2, draw);
    }
    // Both must hold: a processor without the Loaded state, or the reverse, does not count as
    // decoded.
    [[nodiscard]] bool decoded(std::size_t i) {
        return image(i).processor.has_value() && image(i).load_state == ImageLoadState::Loaded;
    }
};

TEST(ExperimentCentral, SwitchingDirectlyToAnotherImageReleasesTheOneShownBefore) {
    ExperimentHarness view;
    view.show("a.png");
    ASSERT_TRUE(view.decoded(0));
    view.show("b.png");
    EXPECT_FALSE(view.image(0).processor) << "a's pixels are released";
    EXPECT_EQ(view.image(0).load_state, ImageLoadState::NotTried);
    EXPECT_TRUE(view.decoded(1));
}

TEST(ExperimentCentral, AnImageLeftForTheMetadataKeepsItsPixels) {
    ExperimentHarness view;
    view.show("a.png");
    // Going through Metadata means a is not left directly for another image, so its pixels stay
    // when b is shown next.
    view.show("Metadata");
    view.show("b.png");
    EXPECT_TRUE(view.decoded(0)) << "left for the metadata, not for another image";
    EXPECT_TRUE(view.decoded(1));
    view.show("c.png");
    EXPECT_TRUE(view.decoded(0)) << "only the image left directly is released";
    EXPECT_FALSE(view.image(1).processor);
}

TEST(ExperimentCentral, ShowingTheShownImageAgainNeitherReleasesNorDecodesIt) {
    ExperimentHarness view;
    view.show("a.png");
    // A copy of the shared pointer, so the later equality shows the very same buffer is still in
    // use.
    const auto pixels = view.image(0).processor->gray_image.pixels;
    log::Capture capture;
    view.show("a.png");
    EXPECT_TRUE(capture.contains(log::Level::info, "kst_common::widgets::explorer_panel", "Opening image: a.png"));
    ASSERT_TRUE(view.decoded(0));
    EXPECT_EQ(view.image(0).processor->gray_image.pixels, pixels) << "the same decoded buffer";
    // Clicking the entry already shown still records it as the previous tab.
    EXPECT_EQ(view.tab().last_ind, 0u);
    EXPECT_EQ(view.tab().last_category, TabCategory::Data);
}

TEST(ExperimentCentral, DecodingAloneRecalculatesNothingAndAChangeRecalculatesAndHandsOn) {
    ExperimentHarness view;
    // b uses a as its loading-control image.
    view.image(1).update_loading_control(&view.image(0));
    view.show("a.png");
    ASSERT_TRUE(view.decoded(0));
    EXPECT_FALSE(view.image(0).lanes[0].roi->intensity) << "decoding changes no stored content";

    // Invert, switched in the image workspace, is a stored change.
    // A click ends with the frame of the button's release.
    bool measured_in_the_frame_of_the_change = false;
    // The check runs inside the click's last frame, right after drawing, to prove the measurement
    // is stored in the frame of the change and not a frame later.
    view.driver.click(view.driver.find_item("##invert")->rect.GetCenter(), [&] {
        view.draw();
        measured_in_the_frame_of_the_change = view.image(0).lanes[0].roi->intensity.has_value();
    });
    EXPECT_TRUE(measured_in_the_frame_of_the_change);
    EXPECT_FALSE(view.image(0).settings.invert);
    ASSERT_TRUE(view.image(1).associated_control_image);
    EXPECT_EQ(view.image(1).associated_control_image->settings.invert, false) << "b got a fresh copy of a";
    EXPECT_EQ(view.image(1).associated_control_image->lanes, view.image(0).lanes);
}

TEST(ExperimentCentral, AnIndexWithoutImageOrATabWithoutViewShowsNothing) {
    struct Case {
        TabCategory category;
        std::uint64_t ind;
    };
    // Index 3 is one past the three images. The other three categories have no view on this page.
    const Case cases[] = {
        {TabCategory::Data, 3},
        {TabCategory::Design, 0},
        {TabCategory::Analysis, 0},
        {TabCategory::Settings, 0},
    };
    for (const Case& c : cases) {
        ExperimentHarness view;
        // The tab is set directly, bypassing the explorer, so no click decodes anything first.
        view.tab() = TabState{c.ind, c.category, 0, TabCategory::Metadata};
        const Experiment before = *view.state.current_experiment;
        view.driver.frames(2, view.draw);
        EXPECT_EQ(*view.state.current_experiment, before);
        // Both labels belong to the image view, and neither may be drawn.
        EXPECT_FALSE(view.driver.find_item("UUID:"));
        EXPECT_FALSE(view.driver.find_item("##invert"));
    }
}

}  // namespace
}  // namespace kst::widgets
