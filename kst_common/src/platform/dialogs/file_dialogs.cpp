/*
 * Keeps the process-wide file-dialog implementation in one slot, GTK by default and replaceable by
 * tests. Also implements the scripted double, which records each request and answers from its
 * queue.
 */
#include "platform/dialogs/file_dialogs.h"

#include "platform/dialogs/gtk_file_dialogs.h"

namespace kst::dialogs {
namespace {

std::unique_ptr<FileDialogs>& slot() {
    // Built on the first call of either function, even when a test replaces it right afterwards.
    static std::unique_ptr<FileDialogs> dialogs = std::make_unique<GtkFileDialogs>();
    return dialogs;
}

}  // namespace

FileDialogs& file_dialogs() { return *slot(); }

void set_file_dialogs(std::unique_ptr<FileDialogs> dialogs) { slot() = std::move(dialogs); }

std::optional<std::filesystem::path> ScriptedFileDialogs::next_answer() {
    // Once the script runs out, every further dialog reads as cancelled.
    if (answers_.empty()) return std::nullopt;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedFileDialogs::pick_folder(std::string_view title) {
    requests_.push_back({"pick_folder", std::string(title), "", std::nullopt});
    return next_answer();
}

std::optional<std::filesystem::path> ScriptedFileDialogs::save_file(
    std::string_view title, std::string_view default_file_name,
    const std::optional<std::filesystem::path>& start_folder) {
    requests_.push_back({"save_file", std::string(title), std::string(default_file_name), start_folder});
    return next_answer();
}

}  // namespace kst::dialogs
