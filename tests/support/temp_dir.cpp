/*
 * Provides RAII helpers for file-system tests. TempDir is a private temporary folder that is
 * removed on destruction. FileSizeLimit sets a soft file-size limit with SIGXFSZ ignored.
 * PermissionsEnforced drops the capabilities that let root skip permission checks, and FolderMode
 * sets a folder's mode. Each destructor restores what its constructor changed. Two free functions
 * list a folder's entry names in sorted order and read a file whole.
 */
#include "support/temp_dir.h"

#include <linux/capability.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kst::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kst-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder, so the pattern string becomes
    // the folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::filesystem::path& rel, std::string_view content) const {
    const std::filesystem::path full = path_ / rel;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previous_soft_ = limit.rlim_cur;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes and the hard limit stays, so the destructor can set the old soft
    // value back.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_soft_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}

namespace {

// The capabilities that let root pass file permission checks.
constexpr unsigned int kOverrides = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);

bool thread_capabilities(__user_cap_data_struct (&data)[2]) {
    // Version 3 takes two data words, and pid 0 names the calling thread. The two override
    // capabilities both lie in word 0, the only word changed below.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool set_thread_capabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionsEnforced::PermissionsEnforced() {
    __user_cap_data_struct data[2]{};
    // Without either override capability there is nothing to drop, and dropped_ stays false so the
    // destructor does nothing.
    if (!thread_capabilities(data) || (data[0].effective & kOverrides) == 0) return;
    saved_effective_ = data[0].effective;
    data[0].effective &= ~kOverrides;
    dropped_ = set_thread_capabilities(data);
    // Throwing stops a test that would otherwise pass the very permission checks it means to
    // exercise.
    if (!dropped_) throw std::runtime_error("cannot drop the permission overrides");
}

PermissionsEnforced::~PermissionsEnforced() {
    __user_cap_data_struct data[2]{};
    if (!dropped_ || !thread_capabilities(data)) return;
    // Restores the effective set saved at construction; a failure here is ignored, since a
    // destructor has no way to report it.
    data[0].effective = saved_effective_;
    (void)set_thread_capabilities(data);
}

FolderMode::FolderMode(std::filesystem::path folder, std::filesystem::perms mode)
    : folder_(std::move(folder)), previous_(std::filesystem::status(folder_).permissions()) {
    std::filesystem::permissions(folder_, mode);
}

FolderMode::~FolderMode() {
    std::error_code ec;
    std::filesystem::permissions(folder_, previous_, ec);
}

std::vector<std::string> entry_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator yields entries in no set order.
    std::ranges::sort(names);
    return names;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace kst::test
