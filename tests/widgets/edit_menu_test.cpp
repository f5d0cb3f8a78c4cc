/*
 * Drives the Edit menu and the Control+Z / Control+Shift+Z shortcuts through a simulated app,
 * checking that undo and redo restore the experiment, raise a toast and close the menu.
 * EditHarness opens a workspace and creates undo points by holding each name for over a second of
 * frame time. TwoImages adds PNG files so that undo across an image switch can be checked against
 * decoded pixels. State changes show only after a frame is drawn, and a held key is judged by
 * elapsed frame time, so the frame times set between steps are part of what each test checks.
 */
#include "widgets/edit_menu.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/toast.h"
#include "platform/image/decode_fixtures.h"
#include "ui_support/app_harness.h"

namespace kst::widgets {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both labels are looked up by their exact text, so they must match the menu's item labels,
// leading symbol included.
constexpr const char* kUndo = "\u27F2 Undo";
constexpr const char* kRedo = "\u27F3 Redo";

// An open workspace whose experiment was renamed to each of `names` in
// turn, each name kept long enough to become an undo point.
struct EditHarness {
    test::AppHarness app;

    // Each name is drawn over two frames of 1.1 s, so it has lasted over a second before the next
    // name replaces it. The frame time then returns to 1/60 s so later key presses are not
    // stretched. The last frame and the toast clear let each test start with no notifications left
    // over from opening.
    explicit EditHarness(const std::vector<std::string>& names = {}) {
        app.open_workspace();
        for (const std::string& name : names) {
            app.state().current_experiment->metadata.name = name;
            app.driver().set_frame_time(1.1);
            app.driver().frames(2, app.draw);
        }
        app.driver().set_frame_time(1.0 / 60.0);
        app.frame();
        TOASTS().lock()->clear();
    }

    [[nodiscard]] std::string name() { return app.state().current_experiment->metadata.name; }
    // Whether Undo and Redo can be chosen in the opened Edit menu; the
    // menu is closed again afterwards.
    std::pair<bool, bool> availability() {
        // The first click opens the menu so its items exist to be found; the second click on the
        // same header closes it again.
        app.driver().click_item("Edit", app.draw);
        const std::pair<bool, bool> enabled{app.driver().find_item(kUndo)->enabled,
                                            app.driver().find_item(kRedo)->enabled};
        app.driver().click_item("Edit", app.draw);
        return enabled;
    }
    // A frame with Z pressed under the given modifiers, then one without.
    void press_z(bool ctrl, bool shift, bool super) {
        // Modifiers are cleared before the extra frame, so the next step does not see Control
        // still held.
        app.driver().set_modifiers(ctrl, shift, false, super);
        app.driver().press_key(ImGuiKey_Z, app.draw);
        app.driver().set_modifiers(false, false, false, false);
        app.frame();
    }
};

// The single undo point right after opening is the opened state itself, and it is the current one,
// so both entries are greyed.
TEST(EditMenu, RightAfterOpeningNothingCanBeUndoneOrRedone) {
    EditHarness edit;
    EXPECT_EQ(edit.app.state().undoer.undo_count(), 1u);
    EXPECT_EQ(edit.availability(), std::make_pair(false, false));
}

TEST(EditMenu, UndoAndRedoReplaceTheExperimentConfirmAndCloseTheMenu) {
    EditHarness edit({"Blot 1"});
    // Kept to check that restoring from the undo history does not rewrite the app's remembered
    // metadata.
    const auto remembered = edit.app.state().current_experiment_metadata;
    EXPECT_EQ(edit.availability(), std::make_pair(true, false));

    edit.app.driver().click_item("Edit", edit.app.draw);
    edit.app.driver().click_item(kUndo, edit.app.draw);
    // Undoing the one rename returns to the name the workspace opened with.
    EXPECT_EQ(edit.name(), "New Experiment");
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed"));
    // find_item finds nothing once the menu is closed, because the item was not drawn in the last
    // frame.
    EXPECT_FALSE(edit.app.driver().find_item(kUndo)) << "the menu closed";
    // After this undo nothing is left to undo, and the rename can be redone.
    EXPECT_EQ(edit.availability(), std::make_pair(false, true));

    edit.app.driver().click_item("Edit", edit.app.draw);
    edit.app.driver().click_item(kRedo, edit.app.draw);
    EXPECT_EQ(edit.name(), "Blot 1");
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed", "Redo Performed"));
    EXPECT_EQ(edit.app.state().current_experiment_metadata, remembered) << "the remembered metadata is untouched";
}

TEST(EditMenu, ControlZUndoesControlShiftZRedoesAndSuperZDoesNothing) {
    EditHarness edit({"Blot 1"});
    // Super with Z, and Z without modifiers, must both leave the name and the toast list
    // unchanged.
    edit.press_z(false, false, true);
    EXPECT_EQ(edit.name(), "Blot 1") << "Super+Z";
    edit.press_z(false, false, false);
    EXPECT_EQ(edit.name(), "Blot 1") << "Z alone";
    EXPECT_THAT(test::AppHarness::toast_messages(), IsEmpty());

    edit.press_z(true, false, false);
    EXPECT_EQ(edit.name(), "New Experiment");
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed"));
    edit.press_z(true, false, false);
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed"))
        << "nothing more to undo: no change, no toast";

    // Adding Shift to Control turns the shortcut into redo.
    edit.press_z(true, true, false);
    EXPECT_EQ(edit.name(), "Blot 1");
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed", "Redo Performed"));
}

TEST(EditMenu, HoldingControlZUndoesOnceOnThePressAndOncePerFrameOfAutoRepeat) {
    EditHarness edit({"A", "B", "C", "D", "E"});
    // Each frame lasts 0.1 s, and Control stays held for the whole loop.
    edit.app.driver().set_frame_time(0.1);
    edit.app.driver().set_modifiers(true, false, false, false);
    // Unlike press_key, set_key leaves Z down until it is set false again.
    edit.app.driver().set_key(ImGuiKey_Z, true);
    std::vector<std::string> names;
    // The first frame sees the press and undoes E to D. The next two stay inside the repeat delay,
    // so D stays. From the fourth frame on, each frame undoes exactly one more step, C, B and then
    // A, even though a 0.1 s frame is longer than a repeat.
    for (int frame = 0; frame < 6; ++frame) {
        edit.app.frame();
        names.push_back(edit.name());
    }
    edit.app.driver().set_key(ImGuiKey_Z, false);
    // The key repeats after ImGui's repeat delay (0.275 s), then in every
    // frame while it stays down.
    EXPECT_THAT(names, ElementsAre("D", "D", "D", "C", "B", "A"));
}

TEST(EditMenu, AnUndoWhileTheNameIsBeingEditedIsNotOverwrittenByTheField) {
    EditHarness edit;
    // Clicking the field starts text editing. End moves the caret past the existing text, so " X"
    // is appended.
    edit.app.driver().click_item("##name", edit.app.draw);
    edit.app.driver().press_key(ImGuiKey_End, edit.app.draw);
    edit.app.driver().type_text(" X");
    edit.app.frame();
    ASSERT_EQ(edit.name(), "New Experiment X");
    // Holding the typed name over 2.2 s of frames makes "New Experiment X" an undo point, so the
    // undo below lands on the opening name.
    edit.app.driver().set_frame_time(1.1);
    edit.app.driver().frames(2, edit.app.draw);
    edit.app.driver().set_frame_time(1.0 / 60.0);

    edit.press_z(true, false, false);
    EXPECT_EQ(edit.name(), "New Experiment");
    // The field is still active after the undo. If it kept its stale buffer, typing Y would write
    // back a name containing the X.
    edit.app.driver().type_text("Y");
    edit.app.driver().frames(2, edit.app.draw);
    EXPECT_EQ(edit.name().find('X'), std::string::npos) << edit.name();
}

// The workspace's two images as grey PNGs of one value each, shown in turn,
// each long enough to become an undo point.
struct TwoImages : EditHarness {
    using Pixels = std::weak_ptr<const GrayBytes>;

    // The PNG files are written after the base constructor has opened the workspace, so their
    // pixels are decoded only when an image is shown. Each image is a flat 40 × 30 grey of 50 or
    // 200, so each expected grey copy is one repeated value.
    TwoImages() {
        for (const auto& [name, value] : {std::pair{"gel1.png", 50U}, std::pair{"gel2.png", 200U}}) {
            test::PngFixture png;
            png.width = 40;
            png.height = 30;
            png.samples.assign(40 * 30, value);
            test::write_png(app.workspace() / name, png);
        }
    }
    // Uses the same hold as the harness uses for names: two frames of 1.1 s, so the newly shown
    // image becomes an undo point.
    void show(const char* entry) {
        app.driver().click_item(entry, app.draw);
        app.driver().set_frame_time(1.1);
        app.driver().frames(2, app.draw);
        app.driver().set_frame_time(1.0 / 60.0);
    }
    // at() throws for an index past the experiment's images, which turns a wrong index into a test
    // error.
    ImageData& image(std::size_t i) { return app.state().current_experiment->data.images.at(i); }
    // The image's grey bytes, once decoded.
    std::vector<std::uint8_t> gray(std::size_t i) {
        // An image that is not decoded has no processor. The empty vector returned then matches no
        // expected pixel run.
        if (!image(i).processor) return {};
        const auto bytes = image(i).processor->gray_image.bytes();
        return {bytes.begin(), bytes.end()};
    }
};

TEST(EditMenu, UndoPointsHoldNoPixelsAndUndoAcrossAnImageSwitchDecodesTheImageItReturnsTo) {
    TwoImages edit;
    edit.show("gel1.png");
    // The grey copy starts inverted: 255 − 50 = 205 in every one of the 1200 bytes.
    ASSERT_EQ(edit.gray(0), std::vector<std::uint8_t>(40 * 30, 255 - 50));
    // A weak_ptr observes the buffer without keeping it alive, so expired() shows whether anything
    // else still owns it.
    const TwoImages::Pixels first = edit.image(0).processor->gray_image.pixels;
    edit.show("gel2.png");
    ASSERT_EQ(edit.app.state().undoer.undo_count(), 3u) << "opened, gel1 shown, gel2 shown";
    EXPECT_TRUE(first.expired()) << "gel1's pixels are gone with gel1, not kept by its undo point";
    const TwoImages::Pixels second = edit.image(1).processor->gray_image.pixels;

    // Undo returns to the state with gel1 shown. The tab goes back to Data index 0, and gel1,
    // released when gel2 was shown, must be decoded again.
    edit.press_z(true, false, false);
    const TabState& tab = edit.app.state().current_experiment->current_tab;
    EXPECT_EQ(tab.category, TabCategory::Data);
    EXPECT_EQ(tab.ind, 0u);
    EXPECT_EQ(edit.image(0).load_state, ImageLoadState::Loaded) << "decoded again";
    EXPECT_EQ(edit.gray(0), std::vector<std::uint8_t>(40 * 30, 255 - 50));
    EXPECT_TRUE(second.expired()) << "gel2 is no longer shown, and the redo point keeps no pixels";

    // Redo shows gel2 again, decoded afresh, with 255 − 200 = 55 in each byte.
    edit.press_z(true, true, false);
    EXPECT_EQ(edit.app.state().current_experiment->current_tab.ind, 1u);
    EXPECT_EQ(edit.gray(1), std::vector<std::uint8_t>(40 * 30, 255 - 200));
}

TEST(EditMenu, UndoOnTheShownImageKeepsItsDecodedImageAndRebuildsTheGreyCopyForTheInversion) {
    TwoImages edit;
    edit.show("gel1.png");
    // A copy of the decoded samples, compared after the undo to show the decoded image was reused.
    const auto decoded = edit.image(0).processor->image.samples;
    // The invert checkbox is clicked at its centre, then held over two 1.1 s frames so the
    // non-inverted state becomes an undo point. Its grey bytes are then the raw value 50.
    edit.app.driver().click(edit.app.driver().find_item("##invert")->rect.GetCenter(), edit.app.draw);
    edit.app.driver().set_frame_time(1.1);
    edit.app.driver().frames(2, edit.app.draw);
    ASSERT_FALSE(edit.image(0).settings.invert);
    ASSERT_EQ(edit.gray(0), std::vector<std::uint8_t>(40 * 30, 50));

    // Undo sets invert back to true, and only the grey copy is rebuilt from the kept samples,
    // giving 205 again.
    edit.press_z(true, false, false);
    EXPECT_TRUE(edit.image(0).settings.invert);
    EXPECT_EQ(edit.image(0).processor->image.samples, decoded) << "not decoded again";
    EXPECT_EQ(edit.gray(0), std::vector<std::uint8_t>(40 * 30, 255 - 50));
}

TEST(EditMenu, AFieldBeingEditedStaysEditableWithTheRestoredText) {
    // Pairs each field's widget ID with a pointer to the metadata member it edits, so one loop
    // checks both fields.
    const std::pair<const char*, std::string ExperimentMetadata::*> fields[] = {
        {"##name", &ExperimentMetadata::name},
        {"##description", &ExperimentMetadata::description},
    };
    for (const auto& [label, member] : fields) {
        // A fresh harness per field keeps one field's undo history out of the other's run.
        EditHarness edit;
        test::FrameDriver& driver = edit.app.driver();
        const auto text = [&] { return edit.app.state().current_experiment->metadata.*member; };
        driver.click_item(label, edit.app.draw);
        // Control+A selects the field's whole text, so typing "Blot" replaces it.
        driver.set_modifiers(true, false, false, false);
        driver.press_key(ImGuiKey_A, edit.app.draw);
        driver.set_modifiers(false, false, false, false);
        driver.type_text("Blot");
        edit.app.frame();
        // "Blot" is held past a second to become an undo point. "B" is then typed and drawn only
        // briefly, so an undo from "BlotB" lands on "Blot".
        driver.set_frame_time(1.1);
        driver.frames(2, edit.app.draw);
        driver.set_frame_time(1.0 / 60.0);
        driver.type_text("B");
        edit.app.frame();
        ASSERT_EQ(text(), "BlotB") << label;

        // Control+Z, and the next key in the very next frame.
        driver.set_modifiers(true, false, false, false);
        // Z stays down for exactly one frame, and that frame must apply the undo to the field.
        driver.set_key(ImGuiKey_Z, true);
        edit.app.frame();
        EXPECT_EQ(text(), "Blot") << label;
        driver.set_key(ImGuiKey_Z, false);
        driver.set_modifiers(false, false, false, false);
        // Typing in the very next frame must append to the restored text. This shows the field's
        // own buffer was replaced and its caret sits after "Blot".
        driver.type_text("C");
        edit.app.frame();
        EXPECT_EQ(text(), "BlotC") << label;
        driver.type_text("D");
        driver.frames(2, edit.app.draw);
        EXPECT_EQ(text(), "BlotCD") << label;
        // GImGui is the current ImGui context. ActiveId equal to the text-input state's ID means
        // the field is still the one being edited.
        const ImGuiContext& g = *GImGui;
        EXPECT_TRUE(g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID) << label << " is still being edited";
    }
}

}  // namespace
}  // namespace kst::widgets
