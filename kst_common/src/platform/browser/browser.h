#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kst::browser {

// Opens `url` in the user's default browser with xdg-open, started directly
// (no shell) so the address is one argument whatever it holds. Returns once
// xdg-open has started; an error with a message when it cannot be started.
// Its exit status is checked in the background and a failure is logged.
std::expected<void, std::string> open_url(std::string_view url);

// The same with another program in place of xdg-open (for tests).
std::expected<void, std::string> open_url_with(const std::string& program, std::string_view url);

// The file:// address of an absolute path, with every byte that an address
// cannot hold percent-encoded; nothing for a relative path.
std::optional<std::string> file_url(const std::filesystem::path& path);

}  // namespace kst::browser
