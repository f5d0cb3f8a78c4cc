/*
 * Draws the explorer panel on its own over a tab state and a list of images. The tests check its
 * entries, what clicking them does to the tab state and the log, and the hover tooltip for entries
 * the panel's width cuts off. A new panel is made every frame over the harness's tab and images,
 * so a click's effect is read straight from those members.
 */
#include "widgets/explorer_panel.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/log/capture.h"
#include "ui_support/frame_driver.h"

namespace kst::widgets {
namespace {

using ::testing::ElementsAre;

// The log target every explorer record must carry.
constexpr std::string_view kTarget = "kst_common::widgets::explorer_panel";

// Only name and rel_path are set. The panel lists entries by rel_path, as the first test shows
// with an image whose name differs from its path.
ImageData image(std::string name, std::string rel_path) {
    ImageData data;
    data.name = std::move(name);
    data.rel_path = std::move(rel_path);
    return data;
}

struct ExplorerHarness {
    test::FrameDriver driver;
    TabState tab;
    std::vector<ImageData> images;
    std::function<void()> draw = [this] { ExplorerPanel{tab, images}.ui(); };
};

TEST(ExplorerPanel, ListsTheMetadataEntryAndOneEntryPerImageByRelativePath) {
    ExplorerHarness explorer;
    // The third image's name differs from its path, and the path holds a byte that is not valid
    // UTF-8. The expected label is the path, with that byte replaced.
    explorer.images = {image("a.png", "a.png"), image("b.tif", "blots/b.tif"), image("Unnamed", "bad\xff.png")};
    explorer.driver.frame(explorer.draw);
    EXPECT_THAT(explorer.driver.item_labels(),
                ElementsAre("Metadata", "Data", "a.png", "blots/b.tif", "bad\uFFFD.png"));

    ExplorerHarness empty;
    empty.driver.frame(empty.draw);
    EXPECT_THAT(empty.driver.item_labels(), ElementsAre("Metadata", "Data")) << "no images: an empty section";
}

TEST(ExplorerPanel, ClicksShowTheirEntryAndRememberWhatWasShownBefore) {
    ExplorerHarness explorer;
    explorer.images = {image("a.png", "a.png"), image("b.png", "b.png")};
    explorer.driver.frame(explorer.draw);
    struct Step {
        std::string click;
        TabState after;  // ind, category, last_ind, last_category
        std::string log;
    };
    // The tab starts at index 0 on Metadata. After each step, last_ind and last_category hold what
    // was shown before the click, even when the click repeats the shown entry.
    const Step steps[] = {
        {"b.png", {1, TabCategory::Data, 0, TabCategory::Metadata}, "Opening image: b.png"},
        {"b.png", {1, TabCategory::Data, 1, TabCategory::Data}, "Opening image: b.png"},
        {"a.png", {0, TabCategory::Data, 1, TabCategory::Data}, "Opening image: a.png"},
        {"Metadata", {0, TabCategory::Metadata, 0, TabCategory::Data}, "Opening metadata tab"},
        {"Metadata", {0, TabCategory::Metadata, 0, TabCategory::Metadata}, "Opening metadata tab"},
    };
    for (const Step& step : steps) {
        log::Capture capture;
        explorer.driver.click_item(step.click, explorer.draw);
        EXPECT_EQ(explorer.tab, step.after) << step.click;
        EXPECT_TRUE(capture.contains(log::Level::info, kTarget, step.log)) << step.click;
        // A fresh Capture per step makes the count per click, so a click must not log twice.
        EXPECT_EQ(capture.count(step.log), 1u) << "one record per click";
    }
}

TEST(ExplorerPanel, AnEntryThePanelCutsOffShowsItsWholePathOnHover) {
    const std::string long_path = "membranes/gapdh_membrane2_exposure_30s.tif";
    ExplorerHarness explorer;
    explorer.images = {image("a.png", "a.png"), image("gapdh_membrane2_exposure_30s.tif", long_path)};
    // The explorer's default width.
    explorer.draw = [&] {
        ImGui::BeginChild("explorer", ImVec2(150.0F, 400.0F));
        ExplorerPanel{explorer.tab, explorer.images}.ui();
        ImGui::EndChild();
    };
    explorer.driver.frame(explorer.draw);
    for (const std::string& path : {std::string("a.png"), long_path}) {
        explorer.driver.move_pointer(explorer.driver.find_item(path)->rect.GetCenter());
        // Three frames after the pointer moves give the hover tooltip time to appear.
        explorer.driver.frames(3, explorer.draw);
        // The entry itself, then the tooltip.
        EXPECT_EQ(explorer.driver.find_item(path, 1).has_value(), path == long_path) << path;
    }
}

}  // namespace
}  // namespace kst::widgets
