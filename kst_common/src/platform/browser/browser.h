#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kst::browser {

// Receives why an address could not be opened, as a displayable message.
using FailureHandler = std::function<void(const std::string& reason)>;

// Opens `url` in the user's default browser with xdg-open, started directly
// (no shell) so the address is one argument whatever it holds. Returns once
// xdg-open has started; it is not waited for, since it may run the browser
// itself until the user closes it. Every failure reaches `on_failure` once,
// with its reason: at once, on the calling thread, when xdg-open cannot be
// started; later, on a background thread, when it ends with a failing exit
// status or by a signal.
void open_url(std::string_view url, FailureHandler on_failure);

// The same with another program in place of xdg-open (for tests).
void open_url_with(const std::string& program, std::string_view url, FailureHandler on_failure);

// The file:// address of an absolute path, with every byte that an address
// cannot hold percent-encoded; nothing for a relative path.
std::optional<std::string> file_url(const std::filesystem::path& path);

}  // namespace kst::browser
