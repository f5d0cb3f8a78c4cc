/*
 * Checks the compact text form of the UI state records and how widgets keep them in a window's
 * widget memory. The text tests write records with to_text and read them with from_text, covering
 * defaults, field order, skipped unknown fields and the faults that make a whole record
 * unreadable. The memory tests run frames on a FrameDriver: save_to_ctx and load_from_ctx use ids
 * shared across the context, while save_to_mem and load_from_mem tie a record to the window open
 * when it is saved. A restart is copying the memory as text into a new driver; the help menu's
 * about flag is not written, so it comes back false.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/gui/widget_memory_text.h"
#include "platform/log/capture.h"
#include "ui_state/explorer_panel_ui_state.h"
#include "ui_state/help_menu_ui_state.h"
#include "ui_state/image_tool_panel_ui_state.h"
#include "ui_state/page_ui_state.h"
#include "ui_state/settings_dialog_ui_state.h"
#include "ui_state/ui_state_memory.h"
#include "ui_support/frame_driver.h"

namespace kst {
namespace {

// Two rules show here: show_about is never written, so both help menu records give "()", and
// widths keep at least one decimal, so the default 150 becomes "150.0".
TEST(UiStateText, RecordsAreWrittenCompactWithoutTypeNames) {
    struct Case {
        std::string written;
        std::string expected;
    };
    const Case cases[] = {
        {PageUiState{}.to_text(), "(show_settings:false)"},
        {PageUiState{.show_settings = true}.to_text(), "(show_settings:true)"},
        {SettingsDialogUiState{}.to_text(), "(active_tab:Features,theme_is_dark:true)"},
        {SettingsDialogUiState{.active_tab = SettingsDialogTab::Appearance, .theme_is_dark = false}.to_text(),
         "(active_tab:Appearance,theme_is_dark:false)"},
        {ExplorerPanelUiState{}.to_text(), "(width:150.0)"},
        {ExplorerPanelUiState{.width = 212.5F}.to_text(), "(width:212.5)"},
        {ImageToolPanelUiState{.width = 150.1F}.to_text(), "(width:150.1)"},
        {HelpMenuUiState{}.to_text(), "()"},
        {HelpMenuUiState{.show_about = true}.to_text(), "()"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(UiStateText, ReadingAcceptsTheTypeNameAnyOrderAndUnknownFields) {
    struct Case {
        std::string text;
        SettingsDialogUiState expected;
    };
    // A missing field keeps its default ("(theme_is_dark:false)" gives the Features tab), blanks
    // and a trailing comma are allowed, and an unknown field is skipped whole even when its value
    // is a string or a nested record.
    const Case cases[] = {
        {"(active_tab:Appearance,theme_is_dark:false)", {SettingsDialogTab::Appearance, false}},
        {"SettingsDialogUiState(active_tab:Appearance,theme_is_dark:false)", {SettingsDialogTab::Appearance, false}},
        {"(theme_is_dark:false,active_tab:Appearance)", {SettingsDialogTab::Appearance, false}},
        {" ( theme_is_dark : false , ) \n", {SettingsDialogTab::Features, false}},
        {"(theme_is_dark:false)", {SettingsDialogTab::Features, false}},
        {"(active_tab:Appearance,colour:\"red\",size:(w:1.0))", {SettingsDialogTab::Appearance, true}},
        {"()", {}},
    };
    for (const Case& c : cases) {
        const auto read = SettingsDialogUiState::from_text(c.text);
        // ASSERT stops at the first unreadable text and prints the reason from error().
        ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error();
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(UiStateText, WidthRecordsReadWithDefaultsAndSkippedFields) {
    struct Case {
        std::string text;
        float width;
    };
    // "(width:96)" shows that a whole number is accepted for a float field, and "()" gives the
    // default width of 150.
    const Case cases[] = {
        {"(width:200.0,unknown:1)", 200.0F},
        {"ExplorerPanelUiState(width:212.5)", 212.5F},
        {"(width:96)", 96.0F},
        {"()", 150.0F},
    };
    for (const Case& c : cases) {
        const auto explorer = ExplorerPanelUiState::from_text(c.text);
        ASSERT_TRUE(explorer.has_value()) << c.text << ": " << explorer.error();
        EXPECT_EQ(explorer->width, c.width) << c.text;
    }
    // Each record type accepts its own type name before the parentheses.
    EXPECT_EQ(ImageToolPanelUiState::from_text("ImageToolPanelUiState(width:180.0)")->width, 180.0F);
}

TEST(UiStateText, AFaultMakesTheWholeRecordUnreadable) {
    struct Case {
        std::string name;
        bool readable;
    };
    // Each lambda reduces a read to whether it succeeded, so every case below must be false; the
    // name says which fault it carries.
    auto page = [](std::string_view text) { return PageUiState::from_text(text).has_value(); };
    auto dialog = [](std::string_view text) { return SettingsDialogUiState::from_text(text).has_value(); };
    auto width = [](std::string_view text) { return ExplorerPanelUiState::from_text(text).has_value(); };
    auto help = [](std::string_view text) { return HelpMenuUiState::from_text(text).has_value(); };
    // One bad field spoils the record: the unknown tab "General" does not fall back to the default
    // while the valid theme field is still read.
    const Case cases[] = {
        {"another type name", page("SettingsDialogUiState(show_settings:true)")},
        {"a repeated field", width("(width:150.0,width:200.0)")},
        {"a tab that does not exist beside a light theme", dialog("(active_tab:General,theme_is_dark:false)")},
        {"a tab in quotes", dialog("(active_tab:\"Features\")")},
        {"a value of the wrong kind", page("(show_settings:1)")},
        {"text after the record", page("(show_settings:true) (show_settings:false)")},
        {"no closing parenthesis", page("(show_settings:true")},
        {"no opening parenthesis", width("width:150.0")},
        {"an empty text", width("")},
        {"a malformed about record", help("(show_about:)")},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.readable) << c.name;
}

// Even an explicit true is ignored when reading, unlike in the memory test where the flag is kept
// while running.
TEST(UiStateText, TheAboutFlagIsNeverRead) {
    for (const std::string_view text : {"()", "(show_about:true)", "HelpMenuUiState(show_about:true,other:1)"}) {
        const auto read = HelpMenuUiState::from_text(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_FALSE(read->show_about) << text;
    }
}

// EXPECT_EQ compares floats exactly, so 333.33334F and 1e-3F only pass if to_text writes as many
// digits as the float needs to read back to the same bits.
TEST(UiStateText, WidthsReadBackToTheSameValue) {
    for (const float width : {96.0F, 150.0F, 150.1F, 212.5F, 333.33334F, 1e-3F}) {
        EXPECT_EQ(ImageToolPanelUiState::from_text(ImageToolPanelUiState{width}.to_text())->width, width);
    }
}

// The records in the widget memory of a window, as the widgets use them.
class UiStateMemoryTest : public ::testing::Test {
protected:
    // A fresh driver for each test, so widget memory starts empty.
    test::FrameDriver driver;
};

TEST_F(UiStateMemoryTest, NothingStoredReadsAsNothing) {
    driver.frame([&] {
        // An empty optional means no record under that id; both the context-wide and the
        // window-bound lookups give it here.
        EXPECT_FALSE(ui_state::load_from_ctx<PageUiState>(driver.ctx()));
        EXPECT_FALSE(ui_state::load_from_ctx<SettingsDialogUiState>(driver.ctx()));
        EXPECT_FALSE(ui_state::load_from_ctx<ExplorerPanelUiState>(driver.ctx()));
        EXPECT_FALSE(ui_state::load_from_mem<ImageToolPanelUiState>(driver.ctx()));
        EXPECT_FALSE(ui_state::load_from_mem<HelpMenuUiState>(driver.ctx()));
    });
}

TEST_F(UiStateMemoryTest, StoredTextsAreReadFromTheLastRun) {
    for (const std::string_view text : {"(show_settings:true)", "PageUiState(show_settings:true)"}) {
        // restore places the record under the global id "page_ui_state" as a previous run would
        // have left it; the loop shows the text reads with or without its type name.
        driver.ctx().memory().restore({{gui::global_id("page_ui_state"), "PageUiState", std::string(text)}});
        driver.frame([&] {
            const auto page = ui_state::load_from_ctx<PageUiState>(driver.ctx());
            ASSERT_TRUE(page.has_value()) << text;
            EXPECT_TRUE(page->show_settings) << text;
        });
    }
}

// A failed read leaves the stored text untouched, so a value from another build is not lost just
// by reading it; only a save replaces it.
TEST_F(UiStateMemoryTest, AnUnreadableTextIsLoggedAndKeptUntilTheNextSave) {
    log::Capture capture;
    const std::string bad = "(active_tab:General,theme_is_dark:false)";
    const ImGuiID id = gui::global_id("settings_dialog_ui_state");
    driver.ctx().memory().restore({{id, "SettingsDialogUiState", bad}});
    driver.frame([&] { EXPECT_FALSE(ui_state::load_from_ctx<SettingsDialogUiState>(driver.ctx())); });
    const auto records = capture.records();
    // Exactly one warning, carrying both the reason and the raw text.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::warn);
    EXPECT_TRUE(records[0].text.starts_with("Failed to read SettingsDialogUiState from widget memory: ")) << records[0].text;
    EXPECT_TRUE(records[0].text.ends_with("; text: " + bad)) << records[0].text;
    EXPECT_EQ(driver.ctx().memory().stored_records()[0].text, bad);

    // The first save after the failure overwrites the bad text with the default record.
    driver.frame([&] { ui_state::save_to_ctx(SettingsDialogUiState{}, driver.ctx()); });
    EXPECT_EQ(driver.ctx().memory().stored_records()[0].text, "(active_tab:Features,theme_is_dark:true)");
}

TEST_F(UiStateMemoryTest, RegionRecordsBelongToTheRegionThatSavedThem) {
    driver.frame([&] {
        // save_to_mem keys the record to the window open when it is called, here "Menu bar".
        ImGui::Begin("Menu bar");
        ui_state::save_to_mem(HelpMenuUiState{.show_about = true}, driver.ctx());
        ImGui::End();
    });
    driver.frame([&] {
        ImGui::Begin("Menu bar");
        // Within one run the flag survives, since the memory holds the record itself and not its
        // text.
        EXPECT_TRUE(ui_state::load_from_mem<HelpMenuUiState>(driver.ctx())->show_about) << "kept while running";
        ImGui::End();
        ImGui::Begin("Elsewhere");
        // The same load inside another window finds nothing, so region records do not leak between
        // windows.
        EXPECT_FALSE(ui_state::load_from_mem<HelpMenuUiState>(driver.ctx()).has_value());
        ImGui::End();
    });
}

TEST_F(UiStateMemoryTest, RecordsSurviveARestartExceptTheAboutFlag) {
    driver.frame([&] {
        ui_state::save_to_ctx(PageUiState{.show_settings = true}, driver.ctx());
        ui_state::save_to_ctx(SettingsDialogUiState{SettingsDialogTab::Appearance, false}, driver.ctx());
        ui_state::save_to_ctx(ExplorerPanelUiState{212.5F}, driver.ctx());
        ImGui::Begin("Image");
        ui_state::save_to_mem(ImageToolPanelUiState{180.0F}, driver.ctx());
        ui_state::save_to_mem(HelpMenuUiState{.show_about = true}, driver.ctx());
        ImGui::End();
    });
    // widget_memory_text turns the whole memory into text, which restore_widget_memory reads into
    // the fresh driver of next_run.
    const std::string stored = gui::widget_memory_text(driver.ctx().memory());

    test::FrameDriver next_run;
    gui::restore_widget_memory(next_run.ctx().memory(), stored);
    next_run.frame([&] {
        gui::Context& ctx = next_run.ctx();
        EXPECT_TRUE(ui_state::load_from_ctx<PageUiState>(ctx)->show_settings);
        EXPECT_EQ(ui_state::load_from_ctx<SettingsDialogUiState>(ctx),
                  (SettingsDialogUiState{SettingsDialogTab::Appearance, false}));
        EXPECT_EQ(ui_state::load_from_ctx<ExplorerPanelUiState>(ctx)->width, 212.5F);
        ImGui::Begin("Image");
        EXPECT_EQ(ui_state::load_from_mem<ImageToolPanelUiState>(ctx)->width, 180.0F);
        // False here because the text form drops the flag, while the other records come back as
        // saved.
        EXPECT_FALSE(ui_state::load_from_mem<HelpMenuUiState>(ctx)->show_about);
        ImGui::End();
    });
}

}  // namespace
}  // namespace kst
