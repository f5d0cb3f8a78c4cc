#include "platform/shared_folder_file.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "models/experiment_json.h"
#include "support/sample_records.h"
#include "support/temp_dir.h"

namespace kst {
namespace {

namespace fs = std::filesystem;
using test::entry_names;
using test::read_file;

ino_t inode_of(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_ino;
}

TEST(SharedFolderFile, AWritableFileIsReplacedAtomically) {
    test::TempDir dir;
    const auto file = dir.write("e.kst", "old");
    const auto written = write_file_in_shared_folder(file, "new");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, WriteMethod::Atomic);
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

// The folder would let the file be replaced; the file's own permissions say
// it must stay. Root passes every permission check, so a file that nobody
// may write is refused by its mode, and a file that only its owner may
// write is refused to others (the case needs root to make, and is checked
// with root's overrides dropped).
TEST(SharedFolderFile, AFileThatMayNotBeWrittenStaysAsItWas) {
    struct Case {
        std::string_view what;
        fs::perms mode;
        bool of_another_user;
        bool permissions_enforced;
    };
    const Case cases[] = {
        {"nobody may write it", fs::perms(0444), false, false},
        {"nobody may write it, checked as an ordinary user", fs::perms(0444), false, true},
        {"only its owner, another user, may write it", fs::perms(0644), true, true},
    };
    for (const Case& c : cases) {
        if (c.of_another_user && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can give a file to another user\n", c.what.data());
            continue;
        }
        test::TempDir dir;
        const auto file = dir.write("e.kst", "protected");
        fs::permissions(file, c.mode);
        if (c.of_another_user) {
            ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
        }
        const ino_t inode = inode_of(file);
        std::optional<test::PermissionsEnforced> enforced;
        if (c.permissions_enforced) enforced.emplace();

        const auto written = write_file_in_shared_folder(file, "overwritten");
        enforced.reset();
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error().kind, IoErrorKind::PermissionDenied) << c.what;
        EXPECT_EQ(read_file(file), "protected") << c.what;
        EXPECT_EQ(inode_of(file), inode) << c.what;
        EXPECT_EQ(fs::status(file).permissions(), c.mode) << c.what;
        EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"}) << c.what;
    }
}

// A shared folder that the user may not add files to, holding an
// experiment file the user may write.
class ReadOnlyFolder : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path file = dir.path() / "e.kst";
    void make_read_only() { mode.emplace(dir.path(), fs::perms(0555)); }

    test::PermissionsEnforced enforced;
    std::optional<test::FolderMode> mode;
};

TEST_F(ReadOnlyFolder, AWritableFileIsWrittenInPlace) {
    dir.write("e.kst", "the previous experiment, longer than the next");
    const ino_t inode = inode_of(file);
    make_read_only();
    for (const std::string text : {"shorter", "and then a text longer than any before it"}) {
        const auto written = write_file_in_shared_folder(file, text);
        ASSERT_TRUE(written) << written.error().text();
        EXPECT_EQ(*written, WriteMethod::InPlace);
        EXPECT_EQ(read_file(file), text);
    }
    EXPECT_EQ(inode_of(file), inode);
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

TEST_F(ReadOnlyFolder, NothingElseIsWritten) {
    test::TempDir outside;
    const auto target = outside.write("target.kst", "outside the folder");
    dir.write("protected/e.kst", "protected");
    fs::permissions(dir.path() / "protected" / "e.kst", fs::perms(0444));
    fs::create_directory(dir.path() / "link");
    fs::create_symlink(target, dir.path() / "link" / "e.kst");
    fs::create_directory(dir.path() / "empty");
    struct Case {
        std::string_view what;
        fs::path file;
        std::string_view left;  // the content the path shows afterwards
    };
    const Case cases[] = {
        {"no file yet", dir.path() / "empty" / "e.kst", ""},
        {"a write-protected file", dir.path() / "protected" / "e.kst", "protected"},
        {"a link to a writable file", dir.path() / "link" / "e.kst", "outside the folder"},
    };
    std::deque<test::FolderMode> read_only;
    for (const Case& c : cases) read_only.emplace_back(c.file.parent_path(), fs::perms(0555));
    for (const Case& c : cases) {
        const auto written = write_file_in_shared_folder(c.file, "new");
        ASSERT_FALSE(written) << c.what;
        EXPECT_EQ(written.error().kind, IoErrorKind::PermissionDenied) << c.what;
        EXPECT_EQ(read_file(c.file), c.left) << c.what;
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link" / "e.kst"));
    EXPECT_TRUE(entry_names(dir.path() / "empty").empty());
}

// A write in place that cannot be finished (a full disk, here the size
// limit of the process) leaves the old content.
TEST_F(ReadOnlyFolder, AnInPlaceWriteThatCannotFinishKeepsTheOldContent) {
    dir.write("e.kst", "the previous experiment");
    make_read_only();
    std::expected<WriteMethod, IoError> written;
    {
        test::FileSizeLimit disk_full(64);
        written = write_file_in_shared_folder(file, std::string(4096, 'x'));
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().os_code, EFBIG);
    EXPECT_EQ(read_file(file), "the previous experiment");
}

// The step at which a child process writing in place kills itself.
InPlaceStep kill_step = InPlaceStep::BeforeWrite;
void kill_at_step(InPlaceStep step) {
    if (step == kill_step) ::raise(SIGKILL);
}

// Writes `text` in place in a child process that is killed at `step`, with
// a disk that holds at most `disk_limit` bytes of the file when one is
// given; false when the child was not killed there.
bool write_killed_at(const fs::path& file, const std::string& text, InPlaceStep step,
                     std::optional<unsigned long> disk_limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        kill_step = step;
        observe_in_place_steps(kill_at_step);
        std::optional<test::FileSizeLimit> disk_full;
        if (disk_limit) disk_full.emplace(*disk_limit);
        (void)write_file_in_shared_folder(file, text);
        ::_exit(0);  // the step was never reached
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string compact(const Experiment& experiment) { return write_experiment_json(experiment).value(); }

// The same document laid out over many lines, as an editor or another
// program writes it: longer than the program's own compact text.
std::string spread_out(const std::string& compact_text) {
    std::string text;
    bool in_string = false;
    bool escaped = false;
    for (const char c : compact_text) {
        text += c;
        if (escaped) {
            escaped = false;
        } else if (in_string) {
            escaped = c == '\\';
            in_string = c != '"';
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == ',' || c == '[') {
            text += "\n    ";
        }
    }
    return text + "\n";
}

// A process saving in place is killed between each two system calls of the
// write; what it leaves reads, strictly, as the old experiment or as the new
// one. A shorter new text is the case that needs care: cut after the write,
// it would leave the old text's tail behind the new one until the cut. A
// write the disk cannot hold puts the old text back the same way, and a
// kill while it does so leaves the old experiment.
TEST_F(ReadOnlyFolder, AKillAtAnyStepOfAnInPlaceWriteLeavesTheOldOrTheNewExperiment) {
    const Experiment three_lanes = test::experiment_with(1, 3);
    Experiment two_lanes = three_lanes;
    two_lanes.data.images[0].lanes.pop_back();
    Experiment renamed = three_lanes;
    renamed.metadata.name = "Western blot, β-actin loading control";
    const Experiment large = test::experiment_with(4, 12);
    Experiment large_less_one = large;
    large_less_one.data.images[3].lanes.pop_back();
    struct Case {
        std::string_view what;
        std::string old_text;
        Experiment old_experiment;
        Experiment new_experiment;
        std::optional<unsigned long> disk_limit = std::nullopt;
    };
    const std::size_t old_size = compact(three_lanes).size();
    const Case cases[] = {
        {"a lane deleted", compact(three_lanes), three_lanes, two_lanes},
        {"a file in another layout, saved as it opens", spread_out(compact(three_lanes)), three_lanes, three_lanes},
        {"a longer name", compact(three_lanes), three_lanes, renamed},
        {"the same text", compact(three_lanes), three_lanes, three_lanes},
        {"texts longer than a page, a lane deleted", compact(large), large, large_less_one},
        {"a longer text the disk cannot hold", compact(three_lanes), three_lanes, large, old_size + 100},
    };
    ASSERT_GT(compact(large_less_one).size(), 4096u);
    ASSERT_EQ(read_experiment_json(cases[1].old_text).value(), three_lanes);
    const InPlaceStep steps[] = {InPlaceStep::BeforeWrite, InPlaceStep::Written, InPlaceStep::Cut,
                                 InPlaceStep::Synced};
    dir.write("e.kst");
    make_read_only();
    for (const Case& c : cases) {
        for (const InPlaceStep step : steps) {
            const std::string what = std::string(c.what) + ", killed at step " + std::to_string(static_cast<int>(step));
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.old_text;
            ASSERT_TRUE(write_killed_at(file, compact(c.new_experiment), step, c.disk_limit)) << what;
            const auto left = read_experiment_json(read_file(file));
            ASSERT_TRUE(left) << what << ": " << left.error().text() << "\n" << read_file(file);
            const bool old_left = step == InPlaceStep::BeforeWrite || c.disk_limit;
            EXPECT_EQ(*left, old_left ? c.old_experiment : c.new_experiment) << what;
            if (step >= InPlaceStep::Cut) {
                EXPECT_EQ(read_file(file), old_left ? c.old_text : compact(c.new_experiment)) << what;
            }
        }
    }
    EXPECT_EQ(entry_names(dir.path()), std::vector<std::string>{"e.kst"});
}

}  // namespace
}  // namespace kst
