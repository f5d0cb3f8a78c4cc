/*
 * Tests the Help menu by drawing it inside a main menu bar on a FrameDriver, clicking its items
 * and reading back the labels and windows of each frame. HelpHarness joins the driver, a temporary
 * log folder and the LogFileInfo given to the menu into one draw callback, so the clicks and
 * frames of most tests run the same HelpMenu::ui call. ScopedEnv and RecordingLauncher change
 * process environment variables for a test's lifetime, which lets the state-file and browser tests
 * control what the menu finds in the data folders and on PATH. log::Capture objects collect the
 * records written under kTarget, so tests can count and match them.
 */
#include "widgets/help_menu.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/log/capture.h"
#include "support/temp_dir.h"
#include "ui_support/frame_driver.h"

namespace kst::widgets {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Log target of the menu's records; the capture checks match on it.
constexpr std::string_view kTarget = "kst_common::widgets::help_menu";

// Sets an environment variable (or removes it, given nothing) for the
// test's duration.
class ScopedEnv {
public:
    // Saves the old value before overwriting it, so the destructor can put it back; a variable
    // that was unset before stays unset afterwards.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a std::string at once, because a later setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // Restores the value seen at construction, or removes the variable if there was none.
        if (previous_) setenv(name_, previous_->c_str(), 1);
        else unsetenv(name_);
    }
    // Copying is deleted because each copy's destructor would restore the variable again, possibly
    // after a newer change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the caller's pointer is kept, so the string must outlive the object; every use here
    // passes a string literal.
    const char* name_;
    // Empty when the variable was unset at construction, which makes the destructor unset it.
    std::optional<std::string> previous_;
};

// The Help menu in a menu bar, over a log folder of its own.
struct HelpHarness {
    test::FrameDriver driver;
    test::TempDir logs;
    // The menu lists files in dir whose names begin with name; one test points dir at a folder
    // that does not exist.
    LogFileInfo info{.dir = logs.path(), .name = "kestrane"};
    // Pointer handed to the menu; a test sets it to nullptr to show the menu without any log
    // description.
    const LogFileInfo* shown_info = &info;
    // Captures this, so a HelpHarness must stay where it was built: a copy's draw would still
    // drive the original object.
    std::function<void()> draw = [this] {
        if (ImGui::BeginMainMenuBar()) {
            HelpMenu{shown_info}.ui(driver.ctx());
            ImGui::EndMainMenuBar();
        }
    };

    // Help, About; then the frame in which the new window is shown (ImGui
    // measures a new window in its first frame).
    void open_about() {
        // The first frame lays out the menu bar, so the Help item has a position to click.
        driver.frame(draw);
        driver.click_item("Help", draw);
        driver.click_item("About", draw);
        driver.frame(draw);
    }
    // The labels from "Log Files:" to the "Close" button.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        bool in_list = false;
        for (const std::string& label : driver.item_labels()) {
            if (label == "Close") break;
            if (in_list) lines.push_back(label);
            // Set only after the push, so the heading itself is left out: for labels "x", "Log
            // Files:", "a", "Close" the result is {"a"}.
            if (label == "Log Files:") in_list = true;
        }
        return lines;
    }
};

TEST(HelpMenu, AboutOpensAtOnceAndCloseHidesItUntilChosenAgainAndARestartStartsClosed) {
    HelpHarness help;
    help.driver.frame(help.draw);
    help.driver.click_item("Help", help.draw);
    // A click ends with the frame of the button's release.
    bool shown_in_the_frame_of_the_click = false;
    help.driver.click(help.driver.find_item("About")->rect.GetCenter(), [&] {
        help.draw();
        shown_in_the_frame_of_the_click = ImGui::FindWindowByName("About") != nullptr &&
                                          ImGui::FindWindowByName("About")->Active;
    });
    EXPECT_TRUE(shown_in_the_frame_of_the_click);
    help.driver.frame(help.draw);
    EXPECT_FALSE(help.driver.find_item("Documentation")) << "choosing About closed the menu";
    EXPECT_TRUE(help.driver.find_item("Kestrane"));
    EXPECT_TRUE(help.driver.find_item("Version: 0.5.0"));

    // Close hides the window at once, and two more frames show it does not come back on its own.
    help.driver.click_item("Close", help.draw);
    EXPECT_FALSE(help.driver.find_item("Version: 0.5.0"));
    help.driver.frames(2, help.draw);
    EXPECT_FALSE(help.driver.find_item("Version: 0.5.0"));

    help.open_about();
    // A restart while the window is open: it is closed at the next start.
    test::FrameDriver restarted;
    // The second driver starts from the first one's stored UI memory, so only state the menu saves
    // can carry an open window across.
    restarted.ctx().memory().restore(help.driver.ctx().memory().stored_records());
    // Two frames give a restored window its measuring frame plus the one in which it would be
    // shown.
    restarted.frames(2, [&] {
        if (ImGui::BeginMainMenuBar()) {
            HelpMenu{&help.info}.ui(restarted.ctx());
            ImGui::EndMainMenuBar();
        }
    });
    EXPECT_FALSE(restarted.find_item("Version: 0.5.0"));
}

// Only names starting with the base name are listed: the prefixed name, the unrelated name and the
// one with a raw 0xff byte are left out.
TEST(HelpMenu, AboutListsTheLogFilesWhoseNamesBeginWithTheBaseName) {
    HelpHarness help;
    help.logs.write("kestrane_rCURRENT.log");
    help.logs.write("kestrane_r00000.log");
    help.logs.write("old_kestrane_r00001.log");
    help.logs.write("other.log");
    help.logs.write("kestrane\xff.log");
    help.open_about();
    std::vector<std::string> lines = help.log_lines();
    // Sorted, so the check does not depend on the order the menu lists entries in.
    std::sort(lines.begin(), lines.end());
    EXPECT_THAT(lines, ElementsAre("- " + (help.logs.path() / "kestrane_r00000.log").string(),
                                   "- " + (help.logs.path() / "kestrane_rCURRENT.log").string()));
}

TEST(HelpMenu, AboutLogsEveryEntryOfTheLogFolderInEachFrame) {
    HelpHarness help;
    help.logs.write("kestrane_rCURRENT.log");
    help.logs.write("other.log");
    help.open_about();
    log::Capture capture;
    help.driver.frames(2, help.draw);
    // Two folder entries over two frames give four records: the menu logs every entry, matching or
    // not, in each frame.
    EXPECT_EQ(capture.records().size(), 4u);
    const std::string current = "Log file: \"" + (help.logs.path() / "kestrane_rCURRENT.log").string() + "\"";
    EXPECT_TRUE(capture.contains(log::Level::info, kTarget, current));
    // The current log file is logged once per frame, twice in all.
    EXPECT_EQ(capture.count(current), 2u);
}

TEST(HelpMenu, WithoutLogFilesTheAboutWindowShowsNotAvailable) {
    struct Case {
        const char* name;
        bool with_info;
        bool unreadable;
    };
    const Case cases[] = {
        {"empty folder", true, false},
        {"unreadable folder", true, true},
        {"no log description", false, false},
    };
    for (const Case& c : cases) {
        // A fresh harness per case, so each case has its own folder and menu state.
        HelpHarness help;
        if (!c.with_info) help.shown_info = nullptr;
        // A subfolder that does not exist makes reading the directory fail with ENOENT, which
        // gives the expected error text.
        if (c.unreadable) help.info.dir = help.logs.path() / "missing";
        log::Capture capture;
        help.open_about();
        EXPECT_THAT(help.log_lines(), ElementsAre("N/A")) << c.name;
        const bool logged = capture.contains(log::Level::error, kTarget,
                                             "Failed to read log directory: No such file or directory (os error 2)");
        // The error is logged only in the unreadable case; an empty folder or a missing
        // description shows N/A without one.
        EXPECT_EQ(logged, c.unreadable) << c.name;
    }
}

TEST(HelpMenu, TheStateFileIsTheStoreFolderOrNotAvailable) {
    HelpHarness help;
    {
        const ScopedEnv data("XDG_DATA_HOME", "/home/ana/.data");
        help.open_about();
        EXPECT_TRUE(help.driver.find_item("State File: /home/ana/.data/kestrane"));
    }
    // With both XDG_DATA_HOME and HOME unset no store folder is found; About is still open from
    // the first half, so one frame is enough.
    const ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv home("HOME", std::nullopt);
    help.driver.frame(help.draw);
    EXPECT_TRUE(help.driver.find_item("State File: N/A"));
}

// A browser launcher on PATH that writes the address it was given to a file.
struct RecordingLauncher {
    // Declared before path because members initialise in declaration order and path reads
    // bin.path().
    test::TempDir bin;
    // Found first; the tools the script uses stay reachable.
    ScopedEnv path{"PATH", bin.path().string() + ":" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")};

    RecordingLauncher() {
        // The script writes to a temporary name and then renames it, so address() never sees a
        // half-written file under the final name.
        const fs::path launcher = bin.write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/address.tmp\"\n"
                                                        "mv \"$(dirname \"$0\")/address.tmp\" \"$(dirname \"$0\")/address\"\n");
        // owner_all includes execute, which the script needs to run as xdg-open.
        fs::permissions(launcher, fs::perms::owner_all);
    }
    // The address the launcher received, waiting up to 10 s for it.
    std::string address() const {
        // 1000 polls of 10 ms make up the 10 s limit; the loop stops as soon as the file exists.
        for (int i = 0; i < 1000 && !fs::exists(bin.path() / "address"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string text = test::read_file(bin.path() / "address");
        // Removed after reading, so the next click's address is awaited instead of this one being
        // read again.
        fs::remove(bin.path() / "address");
        return text;
    }
};

TEST(HelpMenu, TheAddressEntriesOpenTheirAddressAndLeaveTheMenuOpen) {
    const HelpAddresses addresses = help_addresses();
    EXPECT_TRUE(addresses.documentation.starts_with("file:///")) << addresses.documentation;
    EXPECT_TRUE(addresses.documentation.ends_with("/README.md")) << "the README beside the program";
    EXPECT_EQ(addresses.feedback, "mailto:?subject=Kestrane%200.5.0%20feedback");

    // Built before the harness so PATH already leads to the recording script when the first entry
    // is clicked.
    RecordingLauncher launcher;
    HelpHarness help;
    help.driver.frame(help.draw);
    help.driver.click_item("Help", help.draw);
    const std::pair<const char*, std::string> entries[] = {
        {"Documentation", addresses.documentation},
        {"Community Forum", addresses.community_forum},
        {"Submit Feedback", addresses.feedback},
    };
    // Each address is read, and its file removed, before the next click, since every launch writes
    // the same file.
    for (const auto& [entry, address] : entries) {
        help.driver.click_item(entry, help.draw);
        EXPECT_EQ(launcher.address(), address) << entry;
        EXPECT_TRUE(help.driver.find_item("About")) << "the menu stays open after " << entry;
    }
}

TEST(HelpMenu, EveryFailedBrowserLaunchLogsOneErrorWithItsReasonAndLeavesTheMenuOpen) {
    struct Case {
        const char* launcher;  // the xdg-open script on PATH; none at all when null
        std::string reason;
    };
    const Case cases[] = {
        {nullptr, "cannot start xdg-open: No such file or directory"},
        {"#!/bin/sh\nexit 4\n", "xdg-open exited with status 4"},
        {"#!/bin/sh\nkill -TERM $$\n", "xdg-open ended by signal 15"},
    };
    for (const Case& c : cases) {
        test::TempDir bin;
        // With no script the folder stays empty, so the launch fails before any process starts.
        if (c.launcher != nullptr) fs::permissions(bin.write("xdg-open", c.launcher), fs::perms::owner_all);
        // PATH holds only the temporary folder, so no other xdg-open on the system can be found.
        const ScopedEnv path("PATH", bin.path().string());
        HelpHarness help;
        help.driver.frame(help.draw);
        help.driver.click_item("Help", help.draw);
        // Created after the menu opens, so only records from the Documentation click are counted.
        log::Capture capture;
        help.driver.click_item("Documentation", help.draw);
        // A launcher that started reports its failure when it ends.
        for (int i = 0; i < 1000 && capture.records().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Exactly one record: the error carrying the case's reason.
        EXPECT_THAT(capture.records(), ElementsAre(log::Record{log::Level::error, std::string(kTarget),
                                                               "Failed to open browser: " + c.reason}));
        EXPECT_TRUE(help.driver.find_item("Documentation")) << c.reason;
    }
}

}  // namespace
}  // namespace kst::widgets
