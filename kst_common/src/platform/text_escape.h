#pragma once

#include <string>
#include <string_view>

namespace kst {

// A text in double quotes as log messages print it: the double quote and the
// backslash get a backslash, tab, line feed, carriage return and NUL their
// usual short escapes, other control characters \u{..}. Bytes that are not
// valid UTF-8 are printed as \x.. escapes.
std::string debug_quoted(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace kst
