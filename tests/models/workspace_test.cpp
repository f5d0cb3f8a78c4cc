/*
 * Tests how Experiment::load_or_create opens a workspace folder. It reads the first entry ending
 * in .kst that the directory listing yields, or it builds a new experiment from the images that
 * Data::update_from_dir finds. Each failure becomes an IoError together with queued alerts and log
 * records. The Workspace fixture clears the global alert queue before each test and owns a
 * temporary folder, an AppStats counter set and a log capture; its helpers read back alert
 * messages, image paths and the real listing order. Later tests cover the scanner's depth limit
 * and link loops, path spellings, non-regular state files, non-UTF-8 names and how Data keeps
 * copies of loading-control images.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "models/alert.h"
#include "models/experiment.h"
#include "models/experiment_json.h"
#include "platform/directory.h"
#include "platform/log/capture.h"
#include "platform/text_escape.h"
#include "support/temp_dir.h"

namespace kst {
namespace {

namespace fs = std::filesystem;

// Log targets that capture.contains must match exactly when a test checks which part of the code
// logged a message.
constexpr std::string_view kExperimentTarget = "kst_common::models::experiment";
constexpr std::string_view kDataTarget = "kst_common::models::data";

class Workspace : public ::testing::Test {
protected:
    // ALERTS() is one queue for the whole process, so clearing it here keeps alerts from earlier
    // tests out of each expectation; tests that loop over cases clear it again for each case.
    void SetUp() override { ALERTS().lock()->clear(); }

    // The messages of the queued alerts, in order.
    static std::vector<std::string> alerts() {
        std::vector<std::string> messages;
        for (const state::Alert& alert : *ALERTS().lock()) messages.push_back(alert.message);
        return messages;
    }

    // Writes an experiment file holding `experiment`.
    void write_experiment(const fs::path& rel, const Experiment& experiment) const {
        // Serializes with write_experiment_json and writes the text at `rel` inside the temporary
        // folder; the dereference requires serialization to succeed.
        dir.write(rel, *write_experiment_json(experiment));
    }

    // Relative paths of the experiment's images in stored order, as strings, so image lists
    // compare with plain vector equality.
    static std::vector<std::string> rel_paths(const Experiment& experiment) {
        std::vector<std::string> paths;
        for (const ImageData& image : experiment.data.images) paths.push_back(image.rel_path.string());
        return paths;
    }

    // The names of a folder's entries in the order the listing yields them.
    static std::vector<std::string> listing(const fs::path& folder) {
        std::vector<std::string> names;
        const auto entries = list_directory(folder);
        // The order is whatever list_directory yields, and tests build their expectations from it
        // instead of assuming sorted output.
        for (const DirectoryEntry& entry : *entries) names.push_back(entry->filename().string());
        return names;
    }

    // A fresh temporary folder for each test; most tests use it as the workspace.
    test::TempDir dir;
    // load_or_create increments these counters, and tests read them to tell an opened experiment
    // from a created one and to count images.
    AppStats stats;
    // Records the log output during the test so that both messages and targets can be checked.
    log::Capture capture;
};

// Builds an otherwise default experiment that carries only a name, so a test can tell which stored
// file was opened.
Experiment named(std::string name) {
    Experiment experiment;
    experiment.metadata.name = std::move(name);
    return experiment;
}

TEST_F(Workspace, OpensTheFirstKstEntryOfTheListing) {
    write_experiment("a.kst", named("A"));
    write_experiment("b.kst", named("B"));
    const auto names = listing(dir.path());
    // The expected file is the first name ending in .kst in listing order, not alphabetical order,
    // so the test holds whichever of a.kst and b.kst the filesystem lists first.
    const std::string first = *std::ranges::find_if(names, [](const std::string& n) { return n.ends_with(".kst"); });

    const auto opened = Experiment::load_or_create(dir.path(), stats);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->metadata.name, first == "a.kst" ? "A" : "B");
    EXPECT_EQ(opened->state_file, dir.path() / first);
    // Opening an existing file counts as an opened experiment and leaves the new-experiment
    // counter at zero.
    EXPECT_EQ(stats.opened_experiment_count, 1u);
    EXPECT_EQ(stats.new_experiment_count, 0u);
}

TEST_F(Workspace, OtherSpellingsOfTheExtensionMakeANewExperiment) {
    // A.KST, a name that is only .kst, and x.kst.bak are all passed over, so their contents never
    // matter.
    dir.write("A.KST", "not read");
    dir.write(".kst", "not read");
    dir.write("x.kst.bak", "not read");
    // Written with no content, yet still picked up as an image, because listing matches names and
    // does not decode files.
    dir.write("gel.png");
    const auto created = Experiment::load_or_create(dir.path(), stats);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->metadata.name, "New Experiment");
    EXPECT_EQ(created->metadata.workspace, dir.path());
    // A new experiment's state file lies in the workspace and is named after its UUID with the
    // .kst suffix.
    EXPECT_EQ(created->state_file, dir.path() / (created->metadata.uuid.to_string() + ".kst"));
    EXPECT_EQ(created->current_tab, TabState{});
    EXPECT_EQ(rel_paths(*created), std::vector<std::string>{"gel.png"});
    EXPECT_EQ(stats.new_experiment_count, 1u);
    // Each image found while creating the experiment increments new_image_count; here only gel.png
    // counts.
    EXPECT_EQ(stats.new_image_count, 1u);
    EXPECT_FALSE(fs::exists(*created->state_file));  // not written before the first save
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Workspace, AFolderNamedLikeTheExperimentFileFailsToRead) {
    // A folder named x.kst still ends in .kst, so it is taken as the state file, and reading it
    // fails with EISDIR.
    dir.write("x.kst/inside.png");
    const auto opened = Experiment::load_or_create(dir.path(), stats);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().os_code, EISDIR);
    EXPECT_EQ(alerts(), std::vector<std::string>{"App state file read error."});
    // The log line joins the full path of the file with the error's debug text.
    const std::string logged = "Failed to read experiment file " + (dir.path() / "x.kst").string() + ": " + opened.error().debug();
    EXPECT_TRUE(capture.contains(log::Level::error, kExperimentTarget, logged));
    EXPECT_EQ(stats.opened_experiment_count, 0u);
}

TEST_F(Workspace, AnExperimentFileThatIsNotAnExperimentFails) {
    struct Case {
        std::string_view text;
        IoErrorKind kind;
    };
    // Empty text and JSON cut off mid-object report UnexpectedEof, while valid JSON of the wrong
    // shape and bytes that are not UTF-8 report InvalidData.
    const Case cases[] = {
        {"", IoErrorKind::UnexpectedEof},
        {R"({"current_tab":{"ind":0,)", IoErrorKind::UnexpectedEof},
        {"null", IoErrorKind::InvalidData},
        {"\xff\xfe", IoErrorKind::InvalidData},  // not UTF-8
    };
    for (const Case& c : cases) {
        ALERTS().lock()->clear();
        // Resetting the capture makes front() below the first record of this case.
        capture.clear();
        dir.write("e.kst", c.text);
        const auto opened = Experiment::load_or_create(dir.path(), stats);
        ASSERT_FALSE(opened) << c.text;
        EXPECT_EQ(opened.error().kind, c.kind) << c.text;
        EXPECT_EQ(alerts(), std::vector<std::string>{"App state file read error."});
        EXPECT_EQ(capture.records().front().level, log::Level::error);
    }
    // Parsing "null" directly gives the error whose debug text the opener must log, so the
    // expected message comes from the same parser and is not typed by hand.
    const auto parse = read_experiment_json("null");
    dir.write("e.kst", "null");
    capture.clear();
    (void)Experiment::load_or_create(dir.path(), stats);
    EXPECT_TRUE(capture.contains(log::Level::error, kExperimentTarget,
                                 "Failed to parse experiment JSON from " + (dir.path() / "e.kst").string() + ": " +
                                     parse.error().debug()));
}

TEST_F(Workspace, AMissingOrFileWorkspaceRaisesAlertSix) {
    // A path that does not exist and a path to a regular file give the same NotFound error and
    // alert; dir.write returns the path it created.
    for (const fs::path& workspace : {dir.path() / "gone", dir.write("file.txt")}) {
        ALERTS().lock()->clear();
        const auto opened = Experiment::load_or_create(workspace, stats);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), (IoError{IoErrorKind::NotFound, "Workspace directory does not exist or is a file."}));
        EXPECT_EQ(alerts(), std::vector<std::string>{"Workspace does not exist."});
    }
}

TEST_F(Workspace, AWorkspaceThatCannotBeListedFailsWithoutAlert) {
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO is not reported as a missing workspace: listing it fails with ENOTDIR, and that error
    // comes back without any alert.
    const auto opened = Experiment::load_or_create(fifo, stats);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().os_code, ENOTDIR);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Workspace, ListsImageExtensionsInAnyCaseAndRecursesIntoEveryFolder) {
    // Matching ignores case (IMG.PNG, scan.Tif) and accepts png, jpg, jpeg, tif and tiff; bmp,
    // gif, txt and a bare name "png" are not images, and a folder named folder.png is entered
    // rather than taken as an image.
    for (const char* name : {"IMG.PNG", "scan.Tif", "gel.jpeg", "a.jpg", "b.tiff", "gel.bmp", "gel.gif", "notes.txt",
                             "png", "folder.png/inner.tif"}) {
        dir.write(name);
    }
    Data data;
    ASSERT_TRUE(data.update_from_dir(dir.path()));
    std::vector<std::string> found;
    for (const ImageData& image : data.images) found.push_back(image.rel_path.string());
    // Sorted because the listing order is not fixed.
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::string>{"IMG.PNG", "a.jpg", "b.tiff", "folder.png/inner.tif", "gel.jpeg", "scan.Tif"}));
    const ImageData& image = data.images.front();
    // Each image keeps the scanned folder as base_path and its file name as name.
    EXPECT_EQ(image.base_path, dir.path());
    EXPECT_EQ(image.name, image.rel_path.filename().string());
}

TEST_F(Workspace, ImagesAreAppendedDepthFirstInListingOrder) {
    for (const char* name : {"a.png", "b.png", "sub/c.png", "sub/d.png", "z.png"}) dir.write(name);
    Data data;
    ASSERT_TRUE(data.update_from_dir(dir.path()));
    std::vector<std::string> expected;
    // Files go in listing order, and the contents of sub go in at the point where sub appears in
    // the listing, which is a depth-first walk.
    for (const std::string& name : listing(dir.path())) {
        if (name != "sub") {
            expected.push_back(name);
            continue;
        }
        for (const std::string& inner : listing(dir.path() / "sub")) expected.push_back("sub/" + inner);
    }
    std::vector<std::string> found;
    for (const ImageData& image : data.images) found.push_back(image.rel_path.string());
    EXPECT_EQ(found, expected);
}

// Builds d1/d2/.../dN; for example nested(3) is d1/d2/d3.
fs::path nested(int levels) {
    fs::path path;
    for (int i = 1; i <= levels; ++i) path /= fmt::format("d{}", i);
    return path;
}

TEST_F(Workspace, FolderLevelNineteenIsReadAndTwentyIsRefused) {
    dir.write(nested(19) / "deep.png");
    Data data;
    ASSERT_TRUE(data.update_from_dir(dir.path()));
    ASSERT_EQ(data.images.size(), 1u);
    EXPECT_EQ(data.images[0].rel_path, nested(19) / "deep.png");

    dir.write(nested(20) / "deeper.png");
    Data again;
    // Refusing d20 makes the whole scan return an error, but the image found at d19 stays in the
    // data.
    const auto scanned = again.update_from_dir(dir.path());
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error(), (IoError{IoErrorKind::Other, "Errors occurred while reading directory. Expect a some data to be missing."}));
    EXPECT_EQ(again.images.size(), 1u);  // level 19 still read
    // The refused folder gets two warnings, one naming the depth limit and one reporting the
    // failed read of that folder.
    EXPECT_TRUE(capture.contains(log::Level::warn, kDataTarget,
                                 "Maximum folder depth of 20 exceeded while scanning directory: " + (dir.path() / nested(20)).string()));
    EXPECT_TRUE(capture.contains(log::Level::warn, kDataTarget,
                                 "Failed to read directory " + (dir.path() / nested(20)).string() + ": Maximum folder depth exceeded"));
}

TEST_F(Workspace, TooDeepFoldersFailCreationButNotOpening) {
    dir.write(nested(20) / "deeper.png");
    const auto created = Experiment::load_or_create(dir.path(), stats);
    // When an experiment is being created, an incomplete scan fails the whole call: the
    // scan-incomplete alert is queued and no experiment or image is counted.
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().kind, IoErrorKind::Other);
    EXPECT_EQ(alerts(), std::vector<std::string>{std::string(alert::alert_msg(AlertCode::WorkspaceScanIncomplete))});
    EXPECT_EQ(stats.new_experiment_count, 0u);
    EXPECT_EQ(stats.new_image_count, 0u);

    ALERTS().lock()->clear();
    Experiment stored;
    // A stored experiment already refers to the deep image, so opening reads the file and then
    // rescans the folder.
    stored.data.images.push_back(*ImageData::create_from(dir.path(), nested(20) / "deeper.png"));
    write_experiment("e.kst", stored);
    const auto opened = Experiment::load_or_create(dir.path(), stats);
    ASSERT_TRUE(opened);
    // Opening still succeeds when the rescan fails; it queues the same alert and logs a warning
    // that carries the error's debug form.
    EXPECT_EQ(alerts(), std::vector<std::string>{std::string(alert::alert_msg(AlertCode::WorkspaceScanIncomplete))});
    EXPECT_TRUE(capture.contains(log::Level::warn, kExperimentTarget,
                                 "Some data files referenced in experiment couldn't be loaded: Custom { kind: Other, error: "
                                 "\"Errors occurred while reading directory. Expect a some data to be missing.\" }"));
    EXPECT_EQ(stats.opened_experiment_count, 1u);
    EXPECT_EQ(stats.opened_image_count, 1u);  // counted although the rescan failed
}

// A folder already on the path being scanned (a link back to the workspace
// or to a folder above) is reported like a folder past the depth limit and
// not entered: its images are not added again under ever longer paths, and
// two such links no longer make the scan visit about 2^20 folders.
TEST_F(Workspace, LinksBackIntoTheFoldersBeingScannedAreNotEntered) {
    struct Case {
        std::string name;
        std::vector<std::pair<fs::path, fs::path>> links;  // (link, target below the workspace)
    };
    // Link targets are relative to the workspace, and an empty target means the workspace itself,
    // so every link resolves to a folder already on the scan path.
    const Case cases[] = {
        {"one link to the workspace", {{"loop", ""}}},
        {"two links to the workspace", {{"loop", ""}, {"sub/back", ""}}},
        {"a link to the folder above", {{"sub/up", ""}, {"sub/self", "sub"}}},
    };
    for (const Case& c : cases) {
        test::TempDir ws;
        ws.write("gel.png");
        ws.write("sub/blot.tif");
        for (const auto& [link, target] : c.links) fs::create_directory_symlink(ws.path() / target, ws.path() / link);
        capture.clear();
        Data data;
        const auto scanned = data.update_from_dir(ws.path());
        // Each refused link makes the scan return the same error as the depth limit does.
        ASSERT_FALSE(scanned) << c.name;
        EXPECT_EQ(scanned.error(), (IoError{IoErrorKind::Other, "Errors occurred while reading directory. Expect a some data to be missing."}))
            << c.name;
        std::vector<std::string> found;
        for (const ImageData& image : data.images) found.push_back(image.rel_path.string());
        std::ranges::sort(found);
        // Each image appears once, under its path without any link in it.
        EXPECT_EQ(found, (std::vector<std::string>{"gel.png", "sub/blot.tif"})) << c.name;
        // Each link gets both warnings, and they name the link's own path, not its target.
        for (const auto& [link, target] : c.links) {
            const std::string folder = (ws.path() / link).string();
            EXPECT_TRUE(capture.contains(log::Level::warn, kDataTarget,
                                         "Maximum folder depth of 20 exceeded while scanning directory: " + folder))
                << c.name << ": " << folder;
            EXPECT_TRUE(capture.contains(log::Level::warn, kDataTarget,
                                         "Failed to read directory " + folder + ": Maximum folder depth exceeded"))
                << c.name << ": " << folder;
        }
    }
}

// Changes the working folder while it lives.
class WorkingFolder {
public:
    // Saves the current working folder before changing it, so the destructor can restore it;
    // copying is deleted so that only one object does the restoring.
    explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path previous_;
};

// However the folder is spelled, a new experiment finds its images and an
// existing one gives every image its base path; the folder is kept in one
// lexical form (links are not resolved, a relative path is made absolute).
TEST_F(Workspace, EverySpellingOfTheFolderFindsTheSameImagesAndFile) {
    // The folder name holds a space and non-ASCII letters, so every spelling also checks that such
    // a name survives unchanged.
    const fs::path ws = dir.path() / "gel été 7";
    dir.write("gel été 7/a.png");
    dir.write("gel été 7/sub/b.tif");
    fs::create_directory_symlink(ws, dir.path() / "link");
    // Relative spellings below resolve against dir.path(), which is why the working folder is
    // changed.
    const WorkingFolder working(dir.path());
    const std::string w = ws.string();
    struct Case {
        fs::path spelling;
        fs::path kept;
    };
    // For example w + "/./" and ws/../"gel été 7" both reduce lexically to ws, while the last case
    // keeps dir/link and drops only its trailing slash.
    const Case cases[] = {
        {w, ws},
        {w + "/", ws},
        {w + "//", ws},
        {w + "/./", ws},
        {ws / ".." / "gel été 7", ws},
        {"gel été 7", ws},
        {"./gel été 7/", ws},
        {(dir.path() / "link").string() + "/", dir.path() / "link"},
    };
    // Each spelling is tried first with no state file, which creates a new experiment, and then
    // with e.kst written into the folder.
    for (const bool existing : {false, true}) {
        if (existing) write_experiment("gel été 7/e.kst", named("stored"));
        for (const Case& c : cases) {
            const auto opened = Experiment::load_or_create(c.spelling, stats);
            ASSERT_TRUE(opened) << c.spelling << (existing ? " (existing)" : " (new)");
            EXPECT_EQ(opened->metadata.workspace, c.kept) << c.spelling;
            std::vector<std::string> found = rel_paths(*opened);
            std::ranges::sort(found);
            EXPECT_EQ(found, (std::vector<std::string>{"a.png", "sub/b.tif"})) << c.spelling;
            for (const ImageData& image : opened->data.images) EXPECT_EQ(image.base_path, c.kept) << c.spelling;
            if (existing) {
                EXPECT_EQ(opened->metadata.name, "stored") << c.spelling;
                EXPECT_EQ(opened->state_file, c.kept / "e.kst") << c.spelling;
            } else {
                // A new experiment's file name comes from its UUID, so only its folder is
                // compared.
                EXPECT_EQ(opened->state_file->parent_path(), c.kept) << c.spelling;
            }
        }
    }
    EXPECT_TRUE(alerts().empty());
}

// A FIFO named like the experiment file used to hang the opening (and every
// start, which reopens the last workspace); a link to a device was read until
// memory ran out. Both are read failures, and the entry stays as it was.
TEST_F(Workspace, AnExperimentFileThatIsNotARegularFileFailsToRead) {
    const fs::path fifo = dir.path() / "x.kst";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    test::TempDir other;
    // A second folder holds a link named x.kst that points to /dev/zero, so both entries are
    // picked up by their names alone.
    const fs::path device = other.path() / "x.kst";
    fs::create_symlink("/dev/zero", device);
    for (const fs::path& file : {fifo, device}) {
        ALERTS().lock()->clear();
        capture.clear();
        const auto opened = Experiment::load_or_create(file.parent_path(), stats);
        ASSERT_FALSE(opened) << file;
        // Both entries are refused as InvalidInput and are not read.
        EXPECT_EQ(opened.error().kind, IoErrorKind::InvalidInput) << file;
        EXPECT_EQ(alerts(), std::vector<std::string>{"App state file read error."});
        EXPECT_TRUE(capture.contains(log::Level::error, kExperimentTarget,
                                     "Failed to read experiment file " + file.string() + ": " + opened.error().debug()));
    }
    // A failed open replaces neither entry: the FIFO is still a FIFO and the link still points to
    // /dev/zero.
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::read_symlink(device), "/dev/zero");
    EXPECT_EQ(stats.opened_experiment_count, 0u);
}

// A file name that is not UTF-8 cannot be stored in the experiment file;
// such an image used to make every later save fail.
TEST_F(Workspace, ImagesWhoseNamesAreNotUtf8AreSkippedSoTheExperimentSaves) {
    // File and folder names with bytes that are not UTF-8; each skipped image queues its own
    // "Image not found" alert, two in all.
    dir.write("gel\xff.png");
    dir.write("sub\xfe/blot.tif");
    dir.write("ok.png");
    const auto created = Experiment::load_or_create(dir.path(), stats);
    ASSERT_TRUE(created);
    EXPECT_EQ(rel_paths(*created), std::vector<std::string>{"ok.png"});
    EXPECT_EQ(alerts(), (std::vector<std::string>(2, "Image not found. Please check the file path.")));
    EXPECT_TRUE(capture.contains(log::Level::warn, kDataTarget,
                                 "Failed to create image from path \"gel\\xFF.png\": path contains invalid UTF-8 characters"));
    // Nothing left in the experiment is unstorable, so serialization succeeds.
    EXPECT_TRUE(write_experiment_json(*created).has_value());

    // The alert says the image was not found; the line after it says why.
    const std::vector<log::Record> records = capture.records();
    // The expected record quotes the full path with debug_quoted and names the reason for skipping
    // the file.
    const auto reason = std::ranges::find(
        records, log::Record{log::Level::error, std::string(kDataTarget),
                             "The image file " + debug_quoted((dir.path() / "gel\xff.png").string()) +
                                 " exists but is skipped: its path is not valid UTF-8, which the experiment file "
                                 "cannot hold"});
    ASSERT_NE(reason, records.end());
    // Checking begin() as well makes reason[-1] below a valid element.
    ASSERT_NE(reason, records.begin());
    EXPECT_EQ(reason[-1].text, "Image not found. Please check the file path.");
}

TEST_F(Workspace, ADanglingImageLinkIsSkippedWithAlertFiftySix) {
    fs::create_symlink(dir.path() / "gone.png", dir.path() / "dangling.png");
    dir.write("real.png");
    Data data;
    ASSERT_TRUE(data.update_from_dir(dir.path()));
    // Only real.png is kept; image_data logs that the link's path does not exist, and the data
    // scan repeats that message after the relative name.
    EXPECT_EQ(data.images.size(), 1u);
    EXPECT_EQ(alerts(), std::vector<std::string>{"Image not found. Please check the file path."});
    const std::string missing = "Image path does not exist: " + (dir.path() / "dangling.png").string();
    EXPECT_TRUE(capture.contains(log::Level::error, "kst_common::models::image_data", missing));
    EXPECT_TRUE(capture.contains(log::Level::warn, kDataTarget, "Failed to create image from path \"dangling.png\": " + missing));
}

TEST_F(Workspace, AFileWhereAFolderIsExpectedFailsTheScan) {
    const fs::path file = dir.write("notes.txt");
    Data data;
    // Called directly with a regular file where the folder to list should be, at depth 0; listing
    // it fails with ENOTDIR.
    const auto scanned = data.get_files_from_dir(dir.path(), file, 0);
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error().os_code, ENOTDIR);
}

TEST_F(Workspace, ReopeningKeepsDeletedImagesAndAppendsNewOnes) {
    dir.write("a.png");
    dir.write("b.png");
    auto first = Experiment::load_or_create(dir.path(), stats);
    ASSERT_TRUE(first);
    ImageData& kept = *std::ranges::find(first->data.images, fs::path("a.png"), &ImageData::rel_path);
    // Changes made before saving, namely two lanes on a.png and invert turned off on the first
    // image, show which stored fields survive the rescan.
    kept.lanes.resize(2);
    first->data.images.front().settings.invert = false;
    // Writes over the file the first open named, so the reopen reads this copy.
    write_experiment(first->state_file->filename(), *first);

    fs::remove(dir.path() / "a.png");
    dir.write("c.png");
    const auto reopened = Experiment::load_or_create(dir.path(), stats);
    ASSERT_TRUE(reopened);
    // b and the deleted a come from the file, and c, found by the rescan, is appended last.
    ASSERT_EQ(reopened->data.images.size(), 3u);
    EXPECT_EQ(reopened->data.images[2].rel_path, "c.png");
    const ImageData& deleted = *std::ranges::find(reopened->data.images, fs::path("a.png"), &ImageData::rel_path);
    // The deleted image loses its base_path, which marks it as absent on disk, but keeps its two
    // lanes.
    EXPECT_EQ(deleted.base_path, std::nullopt);
    EXPECT_EQ(deleted.lanes.size(), 2u);
    const ImageData& present = *std::ranges::find(reopened->data.images, fs::path("b.png"), &ImageData::rel_path);
    EXPECT_EQ(present.base_path, dir.path());
    EXPECT_EQ(reopened->data.images.front().settings.invert, false);  // stored fields survive the rescan
    // The reopen counts every image of the experiment, the missing one included.
    EXPECT_EQ(stats.opened_image_count, 3u);
}

TEST_F(Workspace, ACopiedWorkspaceTakesItsNewPlace) {
    Experiment stored = named("moved");
    // The stored workspace and state file point somewhere else; on opening, both are replaced by
    // the folder that was opened and the file actually read, renamed.kst.
    stored.metadata.workspace = "/old/place";
    stored.state_file = "/old/place/e.kst";
    test::TempDir copy;
    copy.write("renamed.kst", *write_experiment_json(stored));
    const auto opened = Experiment::load_or_create(copy.path(), stats);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->metadata.name, "moved");
    EXPECT_EQ(opened->metadata.workspace, copy.path());
    EXPECT_EQ(opened->state_file, copy.path() / "renamed.kst");
}

TEST_F(Workspace, CountersSaturate) {
    dir.write("a.png");
    // Counters already at UINT64_MAX stay there instead of wrapping to zero when creation adds an
    // experiment and an image.
    stats.new_experiment_count = UINT64_MAX;
    stats.new_image_count = UINT64_MAX;
    ASSERT_TRUE(Experiment::load_or_create(dir.path(), stats));
    EXPECT_EQ(stats.new_experiment_count, UINT64_MAX);
    EXPECT_EQ(stats.new_image_count, UINT64_MAX);
}

TEST(ImageRecord, IsMadeFromItsFileWithoutDecoding) {
    test::TempDir dir;
    // Plain text with a .tif name still makes a record, because no pixel data is read; the record
    // gets default settings, no lanes, no processor and load state NotTried.
    dir.write("sub/gel.tif", "not even an image");
    dir.write("\xff.png");
    const auto image = ImageData::create_from(dir.path(), "sub/gel.tif");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name, "gel.tif");
    EXPECT_EQ(image->rel_path, "sub/gel.tif");
    EXPECT_EQ(image->base_path, dir.path());
    EXPECT_TRUE(image->settings.invert);
    EXPECT_TRUE(image->lanes.empty());
    EXPECT_FALSE(image->processor);
    EXPECT_EQ(image->load_state, ImageLoadState::NotTried);
    // A file name that is not UTF-8 gives the record the name "Unnamed" instead of failing.
    EXPECT_EQ(ImageData::create_from(dir.path(), "\xff.png")->name, "Unnamed");
}

// Images a (control of b and c), b, c; c's control copy is stale.
Data control_fixture() {
    Data data;
    for (const char* rel : {"a.png", "b.png", "c.png"}) {
        ImageData image;
        image.rel_path = rel;
        image.name = rel;
        data.images.push_back(image);
    }
    // b and c take a as their control before a gets three lanes, so the copies made here lack
    // those lanes.
    data.images[1].update_loading_control(&data.images[0]);
    data.images[2].update_loading_control(&data.images[0]);
    data.images[0].lanes.resize(3);
    return data;
}

TEST(ControlCopies, ARecalculatedControlImageReachesEveryImageUsingIt) {
    Data data = control_fixture();
    // Distributing image 0's state copies it into every image that uses it as control; a has no
    // control and so gets no copy.
    data.distribute_current_image_state(0);
    EXPECT_EQ(*data.images[1].associated_control_image, data.images[0]);
    EXPECT_EQ(*data.images[2].associated_control_image, data.images[0]);
    EXPECT_FALSE(data.images[0].associated_control_image);
}

TEST(ControlCopies, TheShownImagesCopyIsRefreshedOrDroppedWithItsImage) {
    Data data = control_fixture();
    // Refreshing only the shown image, index 2, copies a's current state with three lanes.
    data.update_current_image_control(2);
    EXPECT_EQ(data.images[2].associated_control_image->lanes.size(), 3u);

    // With a erased, c moves to index 1 and has no control left in the list, so refreshing it
    // drops its copy.
    data.images.erase(data.images.begin());
    data.update_current_image_control(1);
    EXPECT_FALSE(data.images[1].associated_control_image);

    // Passing nullptr clears the control copy directly.
    data.images[0].update_loading_control(nullptr);
    EXPECT_FALSE(data.images[0].associated_control_image);
}

TEST(ControlCopies, AnImageMayBeItsOwnControl) {
    Data data = control_fixture();
    data.images[0].update_loading_control(&data.images[0]);
    // Changed after a became its own control, so the refreshed copy below must show one lane.
    data.images[0].lanes.resize(1);
    data.update_current_image_control(0);
    ASSERT_TRUE(data.images[0].associated_control_image);
    EXPECT_EQ(data.images[0].associated_control_image->lanes.size(), 1u);
    EXPECT_FALSE(data.images[0].associated_control_image->associated_control_image)
        << "a copy of itself inside its own copy is dropped";
}

// Counts how many control copies nest below an image: an image with no control gives 0, and b <- a
// <- c gives 2.
std::size_t control_depth(const ImageData& image) {
    std::size_t depth = 0;
    for (const ImageData* node = &image; node->associated_control_image; node = &*node->associated_control_image) {
        ++depth;
    }
    return depth;
}

// Each recalculation refreshes the copies both ways; images that are each
// other's control must not nest deeper every time.
TEST(ControlCopies, MutualControlsStayShallowAndSavable) {
    Data data = control_fixture();
    // a now takes b as its control, and b already takes a.
    data.images[0].update_loading_control(&data.images[1]);  // a and b control each other
    // A hundred rounds of distributing and refreshing both images; the depth must stay at 1 rather
    // than grow with each round.
    for (int round = 0; round < 100; ++round) {
        for (std::size_t index : {0u, 1u}) {
            data.distribute_current_image_state(index);
            data.update_current_image_control(index);
        }
    }
    EXPECT_EQ(control_depth(data.images[0]), 1u);
    EXPECT_EQ(control_depth(data.images[1]), 1u);
    EXPECT_EQ(data.images[0].associated_control_image->rel_path, "b.png");
    Experiment experiment;
    experiment.data = data;
    // Serialization succeeds, so the shallow copies can be saved.
    EXPECT_TRUE(write_experiment_json(experiment).has_value());
}

TEST(ControlCopies, ChainsWithoutARepeatAreKeptWhole) {
    Data data = control_fixture();
    data.images[0].update_loading_control(&data.images[2]);  // a <- c, then b <- a <- c
    data.images[1].update_loading_control(&data.images[0]);
    // b copies a after a already holds its copy of c, so the chain reaches depth 2 because it has
    // no repeated image.
    EXPECT_EQ(control_depth(data.images[1]), 2u);
    EXPECT_EQ(data.images[1].associated_control_image->associated_control_image->rel_path, "c.png");
}

}  // namespace
}  // namespace kst
