/*
 * Tests the File menu's export and audit actions, both as direct calls and through a simulated
 * app. The ExportActions fixture installs scripted file dialogs that return pushed answers and
 * record each request. It builds an experiment with one measured lane and gives each test its own
 * folder under the system temp directory. outcome() then requires exactly one toast or alert. The
 * FileMenu tests drive the real menu through AppHarness to check which entries are enabled, the
 * audit tooltip, opening and closing a workspace, and the folder the save dialogs start in.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/toast.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/log/capture.h"
#include "platform/uuid.h"
#include "ui_support/app_harness.h"
#include "widgets/page.h"
#include "widgets/file_menu.h"

namespace kst {
namespace {

namespace fs = std::filesystem;

class ExportActions : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is kept after ownership passes to set_file_dialogs, so it stays valid
        // only until TearDown replaces the dialogs.
        auto scripted = std::make_unique<dialogs::ScriptedFileDialogs>();
        dialogs_ = scripted.get();
        dialogs::set_file_dialogs(std::move(scripted));
        // Notifications are global, so they are cleared first to keep outcome() from counting
        // earlier ones.
        TOASTS().lock()->clear();
        ALERTS().lock()->clear();
        fs::create_directories(dir_);

        ImageData image;
        image.name = "gel1.tif";
        image.rel_path = fs::path("blots") / "gel1.tif";
        Lane lane;
        Region region;
        region.x = 1;
        region.y = 2;
        region.width = 3;
        region.height = 4;
        // The expected tables below match 120 − 20 = 100 for the sum and 100 / 12 =
        // 8.333333333333334 for the mean, printed at full double precision.
        region.intensity = Intensity{120, 20, 12, std::nullopt, {}, {}};
        lane.roi = region;
        image.lanes.push_back(lane);
        experiment_.data.images.push_back(image);
        // On the Data category the audit acts on the image at current_tab.ind, index 0 unless a
        // test changes it.
        experiment_.current_tab.category = TabCategory::Data;
    }
    void TearDown() override {
        // Installing a new scripted instance destroys the one dialogs_ points at, and the next
        // test starts with no pushed answers.
        dialogs::set_file_dialogs(std::make_unique<dialogs::ScriptedFileDialogs>());
        fs::remove_all(dir_);
    }

    static std::string read_file(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // The one notification raised: "toast: <message>" or "alert: <message>".
    static std::string outcome() {
        auto toasts = TOASTS().lock();
        auto alerts = ALERTS().lock();
        // Zero or several notifications give a message that matches no expected outcome, so the
        // caller's EXPECT_EQ fails and prints it.
        if (toasts->size() + alerts->size() != 1) return "expected exactly one notification";
        if (!toasts->empty()) return "toast: " + toasts->front().message;
        // Any alert must equal the whole export-failure alert, not just carry the same message.
        EXPECT_EQ(alerts->front(), alert::alert_from_code(AlertCode::DataExportFailed));
        return "alert: " + alerts->front().message;
    }

    dialogs::ScriptedFileDialogs* dialogs_ = nullptr;
    // A new UUID per fixture object keeps repeated or parallel runs from sharing a folder.
    const fs::path dir_ = fs::temp_directory_path() / ("kst-export-" + Uuid::new_v4().to_string());
    Experiment experiment_;
};

TEST_F(ExportActions, IntensityTablesAskWithTheirTitleAndFileNameThenWrite) {
    struct Case {
        IntensityCalcMethod method;
        std::string title;
        std::string file_name;
        std::string text;
    };
    const Case cases[] = {
        {IntensityCalcMethod::AverageWoBackground, "Mean Intensity CSV", "mean_intensity.csv",
         "gel1.tif\n8.333333333333334"},
        {IntensityCalcMethod::SumWoBackground, "Sum Intensity CSV", "sum_intensity.csv", "gel1.tif\n100"},
        {IntensityCalcMethod::NormalizedWoBackground, "Normalized Intensity CSV", "normalized_intensity.csv",
         "gel1.tif\n"},
    };
    for (const Case& c : cases) {
        // Toasts are cleared per case because outcome() demands exactly one notification.
        TOASTS().lock()->clear();
        const fs::path target = dir_ / c.file_name;
        // The pushed answer is the path the save dialog returns, so the export writes straight to
        // target.
        dialogs_->push_answer(target);
        log::Capture capture;
        file_menu::export_intensities_to_csv(experiment_, c.method);
        ASSERT_FALSE(dialogs_->requests().empty());
        EXPECT_EQ(dialogs_->requests().back().kind, "save_file");
        EXPECT_EQ(dialogs_->requests().back().title, c.title);
        EXPECT_EQ(dialogs_->requests().back().default_file_name, c.file_name);
        EXPECT_EQ(read_file(target), c.text);
        EXPECT_EQ(outcome(), "toast: Export Successful");
        // The same title is the menu entry's label, as FileMenu's export test checks against the
        // dialog.
        EXPECT_EQ(file_menu::export_title(c.method), c.title);
        EXPECT_TRUE(capture.contains(log::Level::info, "kst_common::widgets::file_menu",
                                     "Exporting intensities to CSV with method: " +
                                         std::string(intensity_calc_method_name(c.method))));
    }
}

TEST_F(ExportActions, ReplacesAnOlderExport) {
    const fs::path target = dir_ / "sum_intensity.csv";
    // The old content is longer than the new table, so any leftover bytes would show up after
    // "100".
    std::ofstream(target) << "an older, longer table\nwith two lines";
    dialogs_->push_answer(target);
    file_menu::export_intensities_to_csv(experiment_, IntensityCalcMethod::SumWoBackground);
    EXPECT_EQ(read_file(target), "gel1.tif\n100");
}

TEST_F(ExportActions, CancelledDialogOrUnwritablePathRaisesTheExportAlert) {
    const fs::path folder = dir_ / "a folder";
    fs::create_directories(folder);
    // nullopt is the scripted dialog's cancel.
    const std::optional<fs::path> answers[] = {
        std::nullopt,                      // cancelled
        folder,                            // a folder, not a file
        dir_ / "missing" / "table.csv",    // a folder that does not exist
    };
    for (const auto& answer : answers) {
        // Each answer is tried with both actions, so the same alert covers export and audit.
        for (const bool audit : {false, true}) {
            ALERTS().lock()->clear();
            dialogs_->push_answer(answer);
            if (audit) {
                file_menu::audit_image(experiment_);
            } else {
                file_menu::export_intensities_to_csv(experiment_, IntensityCalcMethod::SumWoBackground);
            }
            EXPECT_EQ(outcome(), "alert: Data export failed.") << (answer ? answer->string() : "cancelled");
        }
    }
    EXPECT_TRUE(fs::is_directory(folder));
    // After all six failed attempts the folder holds only "a folder", so no partial or temporary
    // file survived.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1)
        << "no temporary file is left behind";
}

TEST_F(ExportActions, AuditWritesTheShownImageUnderItsStem) {
    // The copy differs in path and lane x, so its audit cannot be mistaken for the first image's.
    ImageData second = experiment_.data.images[0];
    second.rel_path = "gel2.png";
    second.lanes[0].roi->x = 7;
    experiment_.data.images.push_back(second);
    experiment_.current_tab.ind = 1;
    const fs::path target = dir_ / "gel2_audit.csv";
    dialogs_->push_answer(target);
    // Copied to show afterwards that the audit changed nothing.
    const Experiment before = experiment_;

    file_menu::audit_image(experiment_);
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(dialogs_->requests()[0].title, "Audit Image CSV");
    EXPECT_EQ(dialogs_->requests()[0].default_file_name, "gel2_audit.csv");
    EXPECT_EQ(read_file(target), second.to_audit_csv());
    EXPECT_EQ(outcome(), "toast: Export Successful");
    EXPECT_EQ(experiment_, before) << "the audit recalculates nothing";
}

TEST_F(ExportActions, AuditOfATabIndexWithoutImageFailsWithoutDialog) {
    experiment_.current_tab.ind = 5;
    // With no image at index 5 the action fails before asking for a path.
    file_menu::audit_image(experiment_);
    EXPECT_TRUE(dialogs_->requests().empty());
    EXPECT_EQ(outcome(), "alert: Data export failed.");
}

TEST(AuditFileName, StemOfTheImageFileName) {
    struct Case {
        fs::path rel_path;
        std::string expected;
    };
    // Each expected name keeps everything before the last extension. An empty path, "..", and a
    // name with an invalid byte all fall back to an empty stem.
    const Case cases[] = {
        {"gel1.tif", "gel1_audit.csv"},
        {fs::path("blots") / "2024" / "scan.final.TIFF", "scan.final_audit.csv"},
        {"noextension", "noextension_audit.csv"},
        {".hidden", ".hidden_audit.csv"},
        {"", "_audit.csv"},
        {"..", "_audit.csv"},
        {"bad\xff.png", "_audit.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_menu::audit_file_name(c.rel_path), c.expected) << c.rel_path;
}

// The File menu's entries as the last frame drew them: label and whether
// it could be chosen.
std::vector<std::pair<std::string, bool>> file_entries(const test::FrameDriver& driver) {
    std::vector<std::pair<std::string, bool>> entries;
    for (const char* label : {"Open", "Export", "Audit Image", "\u2716 Close"}) {
        const auto item = driver.find_item(label);
        // An entry missing from the last frame counts as disabled.
        entries.emplace_back(label, item && item->enabled);
    }
    return entries;
}

using Entries = std::vector<std::pair<std::string, bool>>;

TEST(FileMenu, EntriesAreGreyedByTheExperimentAndTheShownTab) {
    test::AppHarness app;
    app.frame();
    app.driver().click_item("File", app.draw);
    EXPECT_EQ(file_entries(app.driver()),
              (Entries{{"Open", true}, {"Export", false}, {"Audit Image", false}, {"\u2716 Close", false}}));

    // Loading is set directly and the page is drawn once with the menu still open, so Open shows
    // greyed during a load. The click at (900, 400) then closes the menu.
    app.state().load_state = AppLoadState::Loading;
    app.driver().frame([&] { widgets::Page{}.show(app.state(), nullptr, app.driver().ctx()); });
    EXPECT_FALSE(app.driver().find_item("Open")->enabled) << "greyed while an experiment is being opened";
    app.state().load_state = AppLoadState::Loaded;
    app.driver().click(ImVec2(900.0F, 400.0F), app.draw);

    // open_workspace goes through the menu and the scripted dialog, leaving the menu closed, so
    // File is clicked again.
    app.open_workspace();
    ASSERT_TRUE(app.state().current_experiment);
    app.driver().click_item("File", app.draw);
    EXPECT_EQ(file_entries(app.driver()),
              (Entries{{"Open", false}, {"Export", true}, {"Audit Image", false}, {"\u2716 Close", true}}))
        << "on the Metadata tab";

    // Only the category changes. One frame redraws the still-open menu with Audit Image enabled.
    app.state().current_experiment->current_tab.category = TabCategory::Data;
    app.frame();
    EXPECT_TRUE(app.driver().find_item("Audit Image")->enabled) << "on the Data tab";
}

TEST(FileMenu, TheAuditTooltipShowsOnlyWhileTheEntryIsEnabled) {
    const std::string tooltip = "Creates a CSV of all data used for internal calculation.\nA row corresponds to a lane.";
    test::AppHarness app;
    app.open_workspace();
    for (const TabCategory category : {TabCategory::Metadata, TabCategory::Data}) {
        app.state().current_experiment->current_tab.category = category;
        app.driver().click_item("File", app.draw);
        // The pointer rests on the entry for three frames, long enough for a tooltip to appear.
        app.driver().move_pointer(app.driver().find_item("Audit Image")->rect.GetCenter());
        app.driver().frames(3, app.draw);
        EXPECT_EQ(app.driver().find_item(tooltip).has_value(), category == TabCategory::Data);
        app.driver().click(ImVec2(900.0F, 400.0F), app.draw);  // a click elsewhere closes the menu
    }
}

TEST(FileMenu, OpenOpensTheChosenWorkspaceAndCloseClosesIt) {
    test::AppHarness app;
    app.open_workspace();
    // The first recorded request is the open dialog that open_workspace answered.
    ASSERT_FALSE(app.dialogs().requests().empty());
    EXPECT_EQ(app.dialogs().requests()[0].title, "Open: Select Experiment Workspace");
    ASSERT_TRUE(app.state().current_experiment);
    EXPECT_EQ(app.state().current_experiment->data.images.size(), 2u);
    EXPECT_THAT(test::AppHarness::toast_messages(), ::testing::ElementsAre("Experiment Loaded"));
    EXPECT_FALSE(app.driver().find_item("Open")) << "the menu closed";

    app.driver().click_item("File", app.draw);
    app.driver().click_item("\u2716 Close", app.draw);
    EXPECT_FALSE(app.state().current_experiment);
    EXPECT_FALSE(app.state().current_experiment_metadata) << "the next start opens nothing";
    EXPECT_EQ(test::AppHarness::toast_messages().back(), "Experiment Closed");
    EXPECT_FALSE(app.driver().find_item("Open"));
}

TEST(FileMenu, EachExportEntryExportsItsTableAndClosesTheMenu) {
    test::AppHarness app;
    app.open_workspace();
    const std::pair<const char*, const char*> entries[] = {
        {"Mean Intensity CSV", "mean_intensity.csv"},
        {"Sum Intensity CSV", "sum_intensity.csv"},
        {"Normalized Intensity CSV", "normalized_intensity.csv"},
    };
    for (const auto& [entry, file_name] : entries) {
        // The answer is pushed before the clicks, since the dialog is asked while the entry's
        // click is handled.
        app.dialogs().push_answer(app.workspace() / file_name);
        app.driver().click_item("File", app.draw);
        app.driver().click_item("Export", app.draw);
        // Export is a submenu, and its entries exist only while it is open.
        app.driver().click_item(entry, app.draw);
        ASSERT_FALSE(app.dialogs().requests().empty());
        EXPECT_EQ(app.dialogs().requests().back().title, entry);
        EXPECT_TRUE(fs::exists(app.workspace() / file_name)) << entry;
        EXPECT_FALSE(app.driver().find_item(entry)) << "the menu closed";
        EXPECT_FALSE(app.driver().find_item("Open")) << "the menu closed";
    }
}

TEST(FileMenu, TheSaveDialogsStartInTheWorkspaceFolder) {
    test::AppHarness app;
    app.open_workspace();
    app.state().current_experiment->current_tab.category = TabCategory::Data;
    const std::vector<std::vector<const char*>> entries = {
        {"File", "Export", "Mean Intensity CSV"},
        {"File", "Export", "Sum Intensity CSV"},
        {"File", "Export", "Normalized Intensity CSV"},
        {"File", "Audit Image"},
    };
    for (const auto& path : entries) {
        // Counting requests before each path shows that this path alone asked for exactly one
        // dialog.
        const std::size_t asked = app.dialogs().requests().size();
        for (const char* entry : path) app.driver().click_item(entry, app.draw);
        ASSERT_EQ(app.dialogs().requests().size(), asked + 1) << path.back();
        EXPECT_EQ(app.dialogs().requests().back().kind, "save_file");
        EXPECT_EQ(app.dialogs().requests().back().start_folder, app.workspace()) << path.back();
    }
}

}  // namespace
}  // namespace kst
