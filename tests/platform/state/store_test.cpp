/*
 * Tests the key/value state store. Strings must survive a flush and a reopen, and a flush must
 * replace its file without leaving temporaries or writing through a link. A failed flush must
 * report an error and change nothing. A missing file gives an empty store quietly, while an
 * unreadable one gives an empty store, a warning and a kept copy. Kept sample files must read and
 * write back byte for byte, and bad keys are refused. The last test checks how the storage folder
 * follows XDG_DATA_HOME and HOME; the fixture gives every other test a fresh folder.
 */
#include "platform/state/store.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/log/capture.h"
#include "support/test_data.h"

namespace kst::state {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart, and remove_all first clears anything
        // an aborted run left behind.
        dir_ = fs::temp_directory_path() / ("kst_store_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The store file sits one folder below dir_, which the tests do not create, so a flush must
    // create that folder itself.
    [[nodiscard]] fs::path file() const { return dir_ / "kestrane" / "kestrane-state.txt"; }

    static void write(const fs::path& path, std::string_view text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST_F(StoreTest, EntriesSurviveAWriteAndAReopen) {
    // The value holds escaped quotes, a newline escape and non-ASCII text so that the store's own
    // quoting is exercised.
    const std::string app =
        "(current_experiment_metadata:Some((name:\"Gel \\\"A\\\"\\n\",workspace:Some(\"/d\u00e9j\u00e0/x\"))))";
    Store store(file());
    store.set_string("app", app);
    store.set_string("widget_memory", "{}");
    store.set_string("app", app);
    ASSERT_TRUE(store.flush().has_value());
    // The file starts with a brace, a bare key and a quoted value, which shows the store's written
    // form.
    EXPECT_EQ(read(file()).substr(0, 7), "{app:\"(");

    const Store reopened = Store::open(file());
    EXPECT_EQ(reopened.get_string("app"), app);
    EXPECT_EQ(reopened.get_string("widget_memory"), "{}");
    EXPECT_FALSE(reopened.get_string("missing").has_value());
}

TEST_F(StoreTest, AFlushLeavesOnlyTheStoreFileBehind) {
    Store store(file());
    store.set_string("app", "(a:1)");
    ASSERT_TRUE(store.flush().has_value());
    store.set_string("app", "(a:2)");
    ASSERT_TRUE(store.flush().has_value());
    std::vector<fs::path> names;
    // Collects every name in the folder, so a temporary file left by either flush fails the
    // comparison.
    for (const auto& entry : fs::directory_iterator(file().parent_path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{"kestrane-state.txt"});
    EXPECT_EQ(Store::open(file()).get_string("app"), "(a:2)");
}

// Like the experiment file, the store never writes through a link standing
// at its path: the link is replaced and the file it named stays as it was.
TEST_F(StoreTest, AFlushReplacesALinkAtItsPathAndLeavesTheTargetAlone) {
    write(dir_ / "elsewhere" / "config.json", "someone else's file");
    fs::create_directories(file().parent_path());
    fs::create_symlink(dir_ / "elsewhere" / "config.json", file());
    Store store(file());
    store.set_string("app", "(a:1)");
    ASSERT_TRUE(store.flush().has_value());
    // symlink_status does not follow links, so this proves that the link itself was replaced by a
    // regular file.
    EXPECT_EQ(fs::symlink_status(file()).type(), fs::file_type::regular);
    EXPECT_EQ(Store::open(file()).get_string("app"), "(a:1)");
    EXPECT_EQ(read(dir_ / "elsewhere" / "config.json"), "someone else's file");
}

TEST_F(StoreTest, AFailedFlushReportsTheErrorAndChangesNothing) {
    // A plain file where the store's folder should be makes creating that folder fail.
    write(dir_ / "blocker", "a file where the folder should be");
    Store store(dir_ / "blocker" / "kestrane-state.txt");
    store.set_string("app", "(a:1)");
    const auto written = store.flush();
    ASSERT_FALSE(written.has_value());
    EXPECT_FALSE(written.error().text().empty());
    // The blocking file keeps its content, so the failed flush wrote nothing into it.
    EXPECT_EQ(read(dir_ / "blocker"), "a file where the folder should be");
}

TEST_F(StoreTest, AMissingFileGivesAnEmptyStoreQuietly) {
    log::Capture capture;
    const Store store = Store::open(file());
    EXPECT_FALSE(store.get_string("app").has_value());
    // A missing file is the normal first start, so no log record at all is expected.
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(StoreTest, AnUnreadableFileGivesAnEmptyStoreAWarningAndAKeptCopy) {
    // Each text is malformed in a different way: not the store form, an unterminated string, a
    // non-string value, a quoted key, trailing text, raw bytes, and empty input.
    const std::string cases[] = {
        "not a store",
        "{app:\"(truncated",
        "{app:12}",
        "{\"app\":\"(a:1)\"}",
        "{app:\"(a:1)\"} trailing",
        std::string("\xff\xfe\x00\x01", 4),
        "",
    };
    for (const std::string& text : cases) {
        write(file(), text);
        log::Capture capture;
        const Store store = Store::open(file());
        EXPECT_FALSE(store.get_string("app").has_value()) << text;
        ASSERT_EQ(capture.records().size(), 1u) << text;
        EXPECT_EQ(capture.records()[0].level, log::Level::warn);
        // The unreadable text is copied unchanged to a sibling file whose full name has
        // .unreadable appended.
        EXPECT_EQ(read(fs::path(file()) += ".unreadable"), text);
    }
}

// The store files kept in the test data (in the program's own form; they
// seed the store reader's fuzz target) read, and write back unchanged.
TEST_F(StoreTest, TheKeptStoreFilesReadAndWriteBackUnchanged) {
    for (const auto& entry : fs::directory_iterator(test::data_dir() / "store")) {
        const std::string text = read(entry.path());
        const auto store = Store::from_text(entry.path(), text);
        ASSERT_TRUE(store.has_value()) << entry.path() << ": " << store.error().located_text();
        EXPECT_TRUE(store->get_string("app").has_value()) << entry.path();
        // to_text must reproduce each file byte for byte, so the writer's formatting has to match
        // the form these files were kept in.
        EXPECT_EQ(store->to_text(), text) << entry.path();
    }
}

TEST_F(StoreTest, KeysMustBeIdentifiers) {
    log::Capture capture;
    Store store(file());
    // Neither key is an identifier, one for its spaces and one for its quotes, so each set is
    // refused with one log record and stores nothing.
    store.set_string("not a key", "x");
    store.set_string("\"app\"", "x");
    EXPECT_FALSE(store.get_string("not a key").has_value());
    EXPECT_EQ(capture.records().size(), 2u);
    ASSERT_TRUE(store.flush().has_value());
    // Only refused keys were set, so the flushed store is the empty map.
    EXPECT_EQ(read(file()), "{}");
}

TEST(StorageDir, FollowsTheDataFolderOfTheUser) {
    struct Case {
        const char* xdg_data_home;
        const char* home;
        std::optional<fs::path> expected;
    };
    // XDG_DATA_HOME is used only when it is set, non-empty and absolute. Otherwise the folder is
    // HOME/.local/share, and with neither variable there is no folder.
    const Case cases[] = {
        {"/data", "/home/u", fs::path("/data/kestrane")},
        {nullptr, "/home/u", fs::path("/home/u/.local/share/kestrane")},
        {"", "/home/u", fs::path("/home/u/.local/share/kestrane")},
        {"relative/data", "/home/u", fs::path("/home/u/.local/share/kestrane")},
        {nullptr, nullptr, std::nullopt},
    };
    const auto set = [](const char* name, const char* value) {
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    for (const Case& c : cases) {
        set("XDG_DATA_HOME", c.xdg_data_home);
        set("HOME", c.home);
        // The application name is lowercased, so Kestrane gives the folder kestrane.
        EXPECT_EQ(storage_dir("Kestrane"), c.expected) << (c.xdg_data_home ? c.xdg_data_home : "(unset)");
    }
    ::setenv("XDG_DATA_HOME", "/data", 1);
    // The name is lowercased and its space removed, so My App becomes myapp.
    EXPECT_EQ(storage_dir("My App"), fs::path("/data/myapp"));
    EXPECT_EQ(store_file("Kestrane"), fs::path("/data/kestrane/kestrane-state.txt"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With both variables unset, the store file has no location either.
    EXPECT_EQ(store_file("Kestrane"), std::nullopt);
}

}  // namespace
}  // namespace kst::state
