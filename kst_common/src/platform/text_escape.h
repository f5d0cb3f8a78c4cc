#pragma once

#include <string>
#include <string_view>

namespace kst {

// A text in double quotes as log messages print it: the double quote and the
// backslash get a backslash, tab, line feed, carriage return and NUL their
// usual short escapes, other control characters \u{..}. Bytes that are not
// valid UTF-8 are printed as \x.. escapes.
std::string debug_quoted(std::string_view text);

// The bytes as text to show: each ill-formed part (the longest beginning of
// a UTF-8 sequence that cannot be completed, or a single stray byte) becomes
// one replacement character U+FFFD.
std::string display_text(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace kst
