/*
 * Tests drive the metadata widget through a frame driver, building a fresh MetadataManager on each
 * frame over references into one ExperimentMetadata, so every edit lands in that struct. One test
 * checks the drawn labels and the in-place editing of name and description. The other checks that
 * typed non-Latin text is kept whole.
 */
#include "widgets/metadata_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/experiment_metadata.h"
#include "ui_support/frame_driver.h"

namespace kst::widgets {
namespace {

using ::testing::ElementsAre;

TEST(MetadataManager, ShowsTheUuidAndEditsNameAndDescriptionInPlace) {
    test::FrameDriver driver;
    ExperimentMetadata metadata;
    metadata.workspace = "/data/gels";
    // A copy taken before any edits, so the uuid and workspace can be compared with it afterwards.
    const ExperimentMetadata before = metadata;
    auto draw = [&] { MetadataManager{metadata.uuid, metadata.name, metadata.description}.ui(); };
    driver.frame(draw);
    EXPECT_THAT(driver.item_labels(), ElementsAre("Metadata", "UUID:", metadata.uuid.to_string(), "Experiment Name:",
                                                  "##name", "Description:", "##description"))
        << "the workspace is not shown";

    driver.click_item("##name", draw);
    // End moves the cursor past the default name, so " 2" is appended rather than inserted at the
    // start. The expected "New Experiment 2" follows from that.
    driver.press_key(ImGuiKey_End, draw);
    driver.type_text(" 2");
    driver.frame(draw);
    EXPECT_EQ(metadata.name, "New Experiment 2");

    driver.click_item("##description", draw);
    driver.type_text("Western blot");
    driver.frame(draw);
    // The frame before Enter lets the typed text land first. Enter then adds the line break that
    // the expected "Western blot\nGAPDH" needs.
    driver.press_key(ImGuiKey_Enter, draw);
    driver.type_text("GAPDH");
    driver.frame(draw);
    EXPECT_EQ(metadata.description, "Western blot\nGAPDH");
    EXPECT_EQ(metadata.uuid, before.uuid);
    EXPECT_EQ(metadata.workspace, before.workspace);
}

// Greek has glyphs, the CJK ideographs have none and are drawn as the
// replacement mark: the name keeps every character as typed either way.
TEST(MetadataManager, KeepsTypedTextWhetherOrNotAFontHasItsGlyphs) {
    test::FrameDriver driver;
    ExperimentMetadata metadata;
    auto draw = [&] { MetadataManager{metadata.uuid, metadata.name, metadata.description}.ui(); };
    driver.frame(draw);
    driver.enter_text("##name", "\u03B2-actin \u6297\u4F53 5 \u00B5g", draw);
    EXPECT_EQ(metadata.name, "\u03B2-actin \u6297\u4F53 5 \u00B5g");
}

}  // namespace
}  // namespace kst::widgets
