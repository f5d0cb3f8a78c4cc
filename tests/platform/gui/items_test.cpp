/*
 * Tests that widgets drawn through the label-taking wrappers are recorded by the frame driver
 * under their visible labels, with enabled state and screen rectangles, so a test can find and
 * click them by name. Each test keeps one draw lambda. `driver.frame` runs it for one frame, and
 * `click_item` is given the same lambda so it can redraw while it clicks. The last test intercepts
 * gtest's reporter to check that a label that isn't found reports exactly one failure and triggers
 * nothing.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/gui/items.h"
#include "platform/gui/toggle_switch.h"
#include "ui_support/frame_driver.h"

namespace kst::gui {
namespace {

using test::FrameDriver;
using ::testing::ElementsAre;

TEST(LabelledItems, MenuEntriesAreFoundByLabelWithTheirStateAndClicked) {
    FrameDriver driver;
    std::vector<std::string> chosen;
    bool open = false;
    auto draw = [&] {
        if (ImGui::BeginMainMenuBar()) {
            if (begin_menu("File")) {
                if (menu_item("Open")) chosen.emplace_back("Open");
                // The fourth argument is bound to `open`, which stays false, so Close is drawn
                // disabled (checked below).
                if (menu_item("Close", nullptr, false, open)) chosen.emplace_back("Close");
                ImGui::EndMenu();
            }
            // With the second argument false, Edit is a disabled menu; EndMenu is called only when
            // begin_menu returns true.
            if (begin_menu("Edit", false)) ImGui::EndMenu();
            ImGui::EndMainMenuBar();
        }
    };
    driver.frame(draw);
    // item_labels lists the items of the last frame in drawing order, so an open menu's entries
    // appear between its title and the next title.
    EXPECT_THAT(driver.item_labels(), ElementsAre("File", "Edit")) << "closed menus show only their titles";
    ASSERT_TRUE(driver.find_item("Edit"));
    EXPECT_FALSE(driver.find_item("Edit")->enabled);

    // ASSERT rather than EXPECT, because the following lines dereference the results of find_item.
    ASSERT_TRUE(driver.click_item("File", draw));
    EXPECT_THAT(driver.item_labels(), ElementsAre("File", "Open", "Close", "Edit"));
    const auto file = driver.find_item("File");
    EXPECT_TRUE(file->enabled);
    EXPECT_GT(file->rect.GetWidth(), 0.0F) << "the title keeps its own rectangle while its menu is open";
    EXPECT_LT(file->rect.Max.y, driver.find_item("Open")->rect.Min.y);
    EXPECT_FALSE(driver.find_item("Close")->enabled);

    // Clicking the disabled entry must neither add to `chosen` nor close the menu.
    driver.click_item("Close", draw);
    EXPECT_TRUE(chosen.empty()) << "a disabled entry takes no click";
    EXPECT_TRUE(driver.find_item("Open")) << "and leaves the menu open";
    driver.click_item("Open", draw);
    EXPECT_THAT(chosen, ElementsAre("Open"));
    EXPECT_FALSE(driver.find_item("Open")) << "the menu closed after the choice";
}

TEST(LabelledItems, ButtonsComboBoxesHeadersSwitchesAndTextAreNoted) {
    FrameDriver driver;
    int pressed = 0;
    int choice = 0;
    bool on = false;
    const char* entries[] = {"None (N/A)", "gel2.tif"};
    auto draw = [&] {
        if (button("Clear ROIs##panel")) ++pressed;
        button("Clear Lanes", false);
        // The combo's own label is hidden, so the item recorded for it is its preview text, the
        // current entry.
        if (begin_combo("##control", entries[choice])) {
            for (int i = 0; i < 2; ++i) {
                if (selectable(entries[i], i == choice)) choice = i;
            }
            ImGui::EndCombo();
        }
        if (collapsing_header("Lane 1")) label("Sum");
        toggle_switch("##invert", &on);
    };
    driver.frame(draw);
    // Labels are recorded without their "##" suffix ("Clear ROIs##panel" becomes "Clear ROIs"),
    // but a label that is only an id, such as "##invert", stays as written.
    EXPECT_THAT(driver.item_labels(), ElementsAre("Clear ROIs", "Clear Lanes", "None (N/A)", "Lane 1", "##invert"));
    EXPECT_TRUE(driver.find_item("Clear ROIs")->enabled);
    EXPECT_FALSE(driver.find_item("Clear Lanes")->enabled);

    driver.click_item("Clear ROIs", draw);
    // Clear Lanes is disabled, so this click leaves `pressed` at 1.
    driver.click_item("Clear Lanes", draw);
    EXPECT_EQ(pressed, 1);

    driver.click_item("None (N/A)", draw);
    // The second argument picks the occurrence: 0 is the closed box and 1 is the list entry with
    // the same text, drawn below it.
    ASSERT_TRUE(driver.find_item("None (N/A)", 1)) << "the open list repeats the box's text as its first entry";
    EXPECT_GT(driver.find_item("None (N/A)", 1)->rect.Min.y, driver.find_item("None (N/A)", 0)->rect.Max.y);
    driver.click_item("gel2.tif", draw);
    EXPECT_EQ(choice, 1);
    EXPECT_TRUE(driver.find_item("gel2.tif")) << "the closed box shows the choice";

    driver.click_item("Lane 1", draw);
    EXPECT_TRUE(driver.find_item("Sum"));
    driver.click_item("##invert", draw);
    EXPECT_TRUE(on);
}

TEST(LabelledItems, AMissingItemFailsTheTestAndClicksNothing) {
    FrameDriver driver;
    int pressed = 0;
    auto draw = [&] {
        if (button("Apply")) ++pressed;
    };
    driver.frame(draw);
    ::testing::TestPartResultArray failures;
    bool found = true;
    {
        const ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // The last argument asks for a second "Apply", which the draw never makes, so the lookup
        // fails even though one Apply button exists.
        found = driver.click_item("Apply", draw, ImGuiMouseButton_Left, 1);
    }
    EXPECT_FALSE(found);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_THAT(failures.GetTestPartResult(0).message(), ::testing::HasSubstr("no item \"Apply\""));
    EXPECT_EQ(pressed, 0);
}

}  // namespace
}  // namespace kst::gui
