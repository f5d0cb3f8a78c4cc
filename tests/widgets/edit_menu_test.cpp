#include "widgets/edit_menu.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/toast.h"
#include "ui_support/app_harness.h"

namespace kst::widgets {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kUndo = "\u27F2 Undo";
constexpr const char* kRedo = "\u27F3 Redo";

// An open workspace whose experiment was renamed to each of `names` in
// turn, each name kept long enough to become an undo point.
struct EditHarness {
    test::AppHarness app;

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
        app.driver().click_item("Edit", app.draw);
        const std::pair<bool, bool> enabled{app.driver().find_item(kUndo)->enabled,
                                            app.driver().find_item(kRedo)->enabled};
        app.driver().click_item("Edit", app.draw);
        return enabled;
    }
    // A frame with Z pressed under the given modifiers, then one without.
    void press_z(bool ctrl, bool shift, bool super) {
        app.driver().set_modifiers(ctrl, shift, false, super);
        app.driver().press_key(ImGuiKey_Z, app.draw);
        app.driver().set_modifiers(false, false, false, false);
        app.frame();
    }
};

TEST(EditMenu, RightAfterOpeningNothingCanBeUndoneOrRedone) {
    EditHarness edit;
    EXPECT_EQ(edit.app.state().undoer.undo_count(), 1u);
    EXPECT_EQ(edit.availability(), std::make_pair(false, false));
}

TEST(EditMenu, UndoAndRedoReplaceTheExperimentConfirmAndCloseTheMenu) {
    EditHarness edit({"Blot 1"});
    const auto remembered = edit.app.state().current_experiment_metadata;
    EXPECT_EQ(edit.availability(), std::make_pair(true, false));

    edit.app.driver().click_item("Edit", edit.app.draw);
    edit.app.driver().click_item(kUndo, edit.app.draw);
    EXPECT_EQ(edit.name(), "New Experiment");
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed"));
    EXPECT_FALSE(edit.app.driver().find_item(kUndo)) << "the menu closed";
    EXPECT_EQ(edit.availability(), std::make_pair(false, true));

    edit.app.driver().click_item("Edit", edit.app.draw);
    edit.app.driver().click_item(kRedo, edit.app.draw);
    EXPECT_EQ(edit.name(), "Blot 1");
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed", "Redo Performed"));
    EXPECT_EQ(edit.app.state().current_experiment_metadata, remembered) << "the remembered metadata is untouched";
}

TEST(EditMenu, ControlZUndoesControlShiftZRedoesAndSuperZDoesNothing) {
    EditHarness edit({"Blot 1"});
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

    edit.press_z(true, true, false);
    EXPECT_EQ(edit.name(), "Blot 1");
    EXPECT_THAT(test::AppHarness::toast_messages(), ElementsAre("Undo Performed", "Redo Performed"));
}

TEST(EditMenu, HoldingControlZUndoesOnceOnThePressAndOncePerFrameOfAutoRepeat) {
    EditHarness edit({"A", "B", "C", "D", "E"});
    edit.app.driver().set_frame_time(0.1);
    edit.app.driver().set_modifiers(true, false, false, false);
    edit.app.driver().set_key(ImGuiKey_Z, true);
    std::vector<std::string> names;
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
    edit.app.driver().click_item("##name", edit.app.draw);
    edit.app.driver().press_key(ImGuiKey_End, edit.app.draw);
    edit.app.driver().type_text(" X");
    edit.app.frame();
    ASSERT_EQ(edit.name(), "New Experiment X");
    edit.app.driver().set_frame_time(1.1);
    edit.app.driver().frames(2, edit.app.draw);
    edit.app.driver().set_frame_time(1.0 / 60.0);

    edit.press_z(true, false, false);
    EXPECT_EQ(edit.name(), "New Experiment");
    edit.app.driver().type_text("Y");
    edit.app.driver().frames(2, edit.app.draw);
    EXPECT_EQ(edit.name().find('X'), std::string::npos) << edit.name();
}

}  // namespace
}  // namespace kst::widgets
