// spdlog's own rotating sink names its files base.N.log and shifts every
// number at each rotation; the program's log keeps fixed names that count
// up (kestrane_rCURRENT.log, kestrane_r00000.log, ...), so the sink is ours.
#include "platform/log/rotating_file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <cstdio>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/directory.h"
#include "platform/log/log.h"

namespace kst::log {
namespace {

constexpr std::string_view kCurrentInfix = "rCURRENT";
// Rotated names already taken by another user's file are skipped; this many
// at most, so that a folder full of them cannot stall the program.
constexpr int kMaxSkippedNames = 1000;

std::string_view level_text(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace: return "TRACE";
        case spdlog::level::debug: return "DEBUG";
        case spdlog::level::info: return "INFO";
        case spdlog::level::warn: return "WARN";
        default: return "ERROR";
    }
}

// A regular file of this process's user, looked at without following a link.
bool is_own_file(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The number of a rotated file name of `base`, e.g. 7 for base_r00007.log.
std::optional<std::uint64_t> rotated_number(std::string_view name, std::string_view base) {
    const std::string prefix = std::string(base) + "_r";
    constexpr std::string_view kSuffix = ".log";
    if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    if (digits.size() < 5 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (parsed.ec != std::errc()) return std::nullopt;
    return number;
}

// The numbers of this user's rotated files in the folder, lowest first.
std::vector<std::uint64_t> own_rotated_numbers(const RotatingFileOptions& options) {
    std::vector<std::uint64_t> numbers;
    const auto entries = list_directory(options.dir);
    if (!entries) return numbers;
    for (const DirectoryEntry& entry : *entries) {
        if (!entry) continue;
        const auto number = rotated_number(entry->filename().string(), options.base_name);
        if (number && is_own_file(*entry)) numbers.push_back(*number);
    }
    std::ranges::sort(numbers);
    return numbers;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Renames `from` to `to` unless `to` exists. Filesystems without the
// no-replace flag get a check followed by a plain rename.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// Opens `path` for appending without following a link and checks that it is
// a regular file of this user.
std::expected<int, IoError> open_own_file(const std::filesystem::path& path, int create_flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | create_flags, 0600);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno, "open " + path.string()));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return std::unexpected(IoError{IoErrorKind::PermissionDenied, path.string() + " is not a file of this user"});
    }
    return fd;
}

// Moves the current file to the next free rotated name.
std::expected<void, IoError> move_current_away(const RotatingFileOptions& options, std::uint64_t& next_number) {
    const std::filesystem::path current = current_log_file(options);
    for (int attempt = 0; attempt < kMaxSkippedNames; ++attempt) {
        const std::uint64_t number = next_number++;
        if (rename_no_replace(current, rotated_log_file(options, number)) == 0) return {};
        if (errno != EEXIST) return std::unexpected(IoError::from_errno(errno, "rename " + current.string()));
    }
    return std::unexpected(IoError{IoErrorKind::AlreadyExists, "no free name to rotate " + current.string() + " to"});
}

}  // namespace

std::filesystem::path current_log_file(const RotatingFileOptions& options) {
    return options.dir / fmt::format("{}_{}.log", options.base_name, kCurrentInfix);
}

std::filesystem::path rotated_log_file(const RotatingFileOptions& options, std::uint64_t number) {
    return options.dir / fmt::format("{}_r{:05}.log", options.base_name, number);
}

std::expected<std::shared_ptr<RotatingFileSink>, IoError> RotatingFileSink::open(RotatingFileOptions options) {
    std::shared_ptr<RotatingFileSink> sink(new RotatingFileSink(std::move(options)));
    const RotatingFileOptions& opts = sink->options_;
    const std::vector<std::uint64_t> numbers = own_rotated_numbers(opts);
    sink->next_number_ = numbers.empty() ? 0 : numbers.back() + 1;

    const std::filesystem::path current = current_log_file(opts);
    struct stat st {};
    if (::lstat(current.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            return std::unexpected(IoError{IoErrorKind::PermissionDenied, current.string() + " is not a file of this user"});
        }
        if (auto moved = move_current_away(opts, sink->next_number_); !moved) return std::unexpected(moved.error());
    } else if (errno != ENOENT) {
        return std::unexpected(IoError::from_errno(errno, "stat " + current.string()));
    }
    sink->delete_old_files();
    if (auto opened = sink->open_current(); !opened) return std::unexpected(opened.error());
    return sink;
}

RotatingFileSink::~RotatingFileSink() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<void, IoError> RotatingFileSink::open_current() {
    // O_EXCL: the new current file is one this process made, never one
    // planted under the name since the old one was moved away.
    auto fd = open_own_file(current_log_file(options_), O_CREAT | O_EXCL);
    if (!fd) return std::unexpected(fd.error());
    fd_ = *fd;
    size_ = 0;
    return {};
}

std::expected<void, IoError> RotatingFileSink::rotate() {
    ::close(fd_);
    fd_ = -1;
    if (auto moved = move_current_away(options_, next_number_); !moved) {
        if (moved.error().os_code != ENOENT) {
            // Keep writing to the file that could not be moved; the next
            // record tries again.
            auto fd = open_own_file(current_log_file(options_), 0);
            if (fd) fd_ = *fd;
            return std::unexpected(moved.error());
        }
        // The file was deleted under us: start a new one.
    }
    delete_old_files();
    return open_current();
}

void RotatingFileSink::delete_old_files() const {
    const std::vector<std::uint64_t> numbers = own_rotated_numbers(options_);
    if (numbers.size() <= options_.keep) return;
    for (std::size_t i = 0; i + options_.keep < numbers.size(); ++i) {
        ::unlink(rotated_log_file(options_, numbers[i]).c_str());
    }
}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (fd_ < 0) return;
    const std::string_view target(msg.logger_name.data(), msg.logger_name.size());
    const std::string line = fmt::format("{} [{}] {}\n", level_text(msg.level), target.empty() ? "<unnamed>" : target,
                                         std::string_view(msg.payload.data(), msg.payload.size()));
    // A record that cannot be written is lost; the log has nowhere to report it.
    if (!write_all(fd_, line)) return;
    size_ += line.size();
    if (size_ > options_.rotate_size) (void)rotate();
}

std::expected<void, IoError> start_file_log(RotatingFileOptions options) {
    auto sink = RotatingFileSink::open(std::move(options));
    if (!sink) return std::unexpected(sink.error());
    (*sink)->set_level(spdlog::level::info);
    add_sink(*sink);
    return {};
}

}  // namespace kst::log
