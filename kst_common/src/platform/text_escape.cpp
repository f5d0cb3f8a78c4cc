/*
 * Classifies bytes as UTF-8 one sequence at a time and builds three things on that: validation, a
 * quoted form for logs, and a display form with U+FFFD replacements. utf8_sequence is the only
 * decoder. is_valid_utf8 and debug_quoted read only its length, while display_text also uses
 * invalid_length to replace a broken beginning as one unit.
 */
#include "platform/text_escape.h"

#include <cstdint>

#include <fmt/format.h>

namespace kst {
namespace {

// The UTF-8 sequence starting at `i`: its length when well formed, else 0
// and the length of its longest well-formed beginning (at least 1), the
// part that one replacement character stands for.
struct Utf8Sequence {
    std::size_t length = 0;
    std::size_t invalid_length = 1;
};

Utf8Sequence utf8_sequence(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) return {1, 0};
    std::size_t len = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    // Lead bytes 0xC0, 0xC1 and 0xF5 and above reach the last branch and are rejected alone. The
    // narrowed lo and hi apply only to the second byte, ruling out overlong three- and four-byte
    // forms, surrogates after 0xED and code points above U+10FFFF after 0xF4.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {};
    }
    for (std::size_t k = 1; k < len; ++k) {
        const bool in_range = i + k < s.size() && byte(i + k) >= (k == 1 ? lo : 0x80) &&
                              byte(i + k) <= (k == 1 ? hi : 0xBF);
        // A missing or out-of-range byte at k stops here, and the k bytes before it form the
        // broken beginning. For example, E2 82 41 gives {0, 2}, and the 41 is then read again as
        // its own character.
        if (!in_range) return {0, k};
    }
    return {len, 0};
}

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) { return utf8_sequence(s, i).length; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = utf8_sequence_length(bytes, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string debug_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8_sequence_length(text, i);
        // Each ill-formed byte is escaped alone and scanning resumes at the next byte, so a broken
        // beginning of two bytes gets two \x escapes.
        if (len == 0) {
            out += fmt::format("\\x{:02X}", static_cast<std::uint8_t>(text[i]));
            ++i;
            continue;
        }
        const char c = text[i];
        if (len == 1) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\0': out += "\\0"; break;
                default:
                    if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) {
                        out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
                    } else {
                        out.push_back(c);
                    }
            }
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    out.push_back('"');
    return out;
}

std::string display_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence sequence = utf8_sequence(bytes, i);
        if (sequence.length == 0) {
            out += "\uFFFD";
            i += sequence.invalid_length;
            continue;
        }
        out.append(bytes.substr(i, sequence.length));
        i += sequence.length;
    }
    return out;
}

}  // namespace kst
