#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

#include "platform/io_error.h"

namespace kst::log {

// Where the log file lies and when it is rotated.
struct RotatingFileOptions {
    std::filesystem::path dir;
    std::string base_name;
    // The current file is rotated once it has grown past this many bytes.
    std::uint64_t rotate_size = 62914560;
    // Rotated files kept; older ones are deleted.
    std::size_t keep = 3;
};

// <base>_rCURRENT.log, the file written now.
std::filesystem::path current_log_file(const RotatingFileOptions& options);
// <base>_r<number, five digits at least>.log, a rotated file.
std::filesystem::path rotated_log_file(const RotatingFileOptions& options, std::uint64_t number);

// A log sink that writes one line per record, "LEVEL [target] message",
// into the current file and rotates it by size: the current file is renamed
// to the next numbered name and a new one is started. Numbers continue after
// the highest rotated file already in the folder.
//
// The folder is usually the shared temporary folder, so every file is opened
// without following a symbolic link, created with mode 0600, and only files
// of the process's own user are written, renamed or deleted.
class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Rotates a current file left by an earlier run away and starts a new
    // one. Fails when the current file is a symbolic link, not a regular
    // file, belongs to another user or cannot be made.
    static std::expected<std::shared_ptr<RotatingFileSink>, IoError> open(RotatingFileOptions options);

    ~RotatingFileSink() override;
    RotatingFileSink(const RotatingFileSink&) = delete;
    RotatingFileSink& operator=(const RotatingFileSink&) = delete;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    explicit RotatingFileSink(RotatingFileOptions options) : options_(std::move(options)) {}

    std::expected<void, IoError> rotate();
    std::expected<void, IoError> open_current();
    void delete_old_files() const;

    RotatingFileOptions options_;
    int fd_ = -1;  // the current file; -1 once it could not be reopened
    std::uint64_t size_ = 0;
    std::uint64_t next_number_ = 0;
};

// Opens the log file and installs it on every logger, keeping records at
// info and above. Without success nothing is installed.
std::expected<void, IoError> start_file_log(RotatingFileOptions options);

}  // namespace kst::log
