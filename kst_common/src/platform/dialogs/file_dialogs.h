#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::dialogs {

// Native file dialogs, modal on the UI thread. Each returns the chosen path,
// or nothing when the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Pick a folder; the dialog shows `title`.
    virtual std::optional<std::filesystem::path> pick_folder(std::string_view title) = 0;
    // Choose where to save a file: `title`, a default file name, the folder
    // the dialog starts in (its own choice when none is given or the folder
    // cannot be shown) and no filter.
    virtual std::optional<std::filesystem::path> save_file(
        std::string_view title, std::string_view default_file_name,
        const std::optional<std::filesystem::path>& start_folder) = 0;
};

// The dialogs the program uses: the GTK 3 file chooser unless a test set
// another implementation.
FileDialogs& file_dialogs();
// Replaces the process-wide implementation (tests install a scripted one).
void set_file_dialogs(std::unique_ptr<FileDialogs> dialogs);

// Answers from a script, in order, and records every request; for tests.
class ScriptedFileDialogs final : public FileDialogs {
public:
    struct Request {
        std::string kind;  // "pick_folder" or "save_file"
        std::string title;
        std::string default_file_name;
        std::optional<std::filesystem::path> start_folder;
    };

    // Queues the answer of the next dialog; nothing means "cancelled".
    void push_answer(std::optional<std::filesystem::path> answer) { answers_.push_back(std::move(answer)); }
    [[nodiscard]] const std::vector<Request>& requests() const { return requests_; }

    std::optional<std::filesystem::path> pick_folder(std::string_view title) override;
    std::optional<std::filesystem::path> save_file(std::string_view title, std::string_view default_file_name,
                                                   const std::optional<std::filesystem::path>& start_folder) override;

private:
    std::optional<std::filesystem::path> next_answer();

    std::deque<std::optional<std::filesystem::path>> answers_;
    std::vector<Request> requests_;
};

}  // namespace kst::dialogs
