/*
 * Turns values into the object notation's text, appending to one output string as the caller makes
 * calls. Each opening bracket pushes a level onto first_in_level_, and each field call consults it
 * so that a comma goes before every entry of a level except the first; each closing bracket pops
 * the level. Texts and paths are checked for UTF-8 first; a bad one writes nothing, and only the
 * first such message is kept for status(). Quoting walks the text one code point at a time,
 * escaping the notation's special characters and any character that would be invisible or would
 * merge with its neighbour.
 */
#include "platform/notation/writer.h"

#include <cstdint>

#include <fmt/format.h>
#include <utf8proc.h>

#include "platform/number_text.h"
#include "platform/text_escape.h"

namespace kst::notation {
namespace {

// The general categories that are not printable: controls, format
// characters, surrogates, private use, unassigned code points and every
// separator except the plain space.
bool is_printable(utf8proc_int32_t c) {
    // The plain space is in category Zs, so it is let through before the switch, which would
    // otherwise call it not printable.
    if (c == ' ') return true;
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_CN:
        case UTF8PROC_CATEGORY_ZS:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP: return false;
        default: return true;
    }
}

// Grapheme_Extend: the grapheme-cluster class Extend without the emoji
// modifiers, which that class also holds.
bool is_grapheme_extend(utf8proc_int32_t c) {
    // The emoji skin-tone modifiers U+1F3FB..U+1F3FF carry the Extend boundary class but are
    // written as they are.
    if (c >= 0x1F3FB && c <= 0x1F3FF) return false;
    return utf8proc_get_property(c)->boundclass == UTF8PROC_BOUNDCLASS_EXTEND;
}

// Characters written as \u{hex}: the non-printable ones and the marks that
// would otherwise attach to the character before them.
bool needs_unicode_escape(utf8proc_int32_t c) {
    // Below 0x80 only the C0 controls and DEL qualify; tab, newline, carriage return and NUL never
    // reach here because append_quoted gives them named escapes first.
    if (c < 0x80) return c < 0x20 || c == 0x7F;
    return !is_printable(c) || is_grapheme_extend(c);
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    out.push_back('"');
    // utf8proc reads unsigned bytes; the same pointer also serves for copying a printable
    // character's bytes unchanged.
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t len = utf8proc_iterate(bytes, remaining, &c);
        // A negative length is utf8proc's error code for a malformed sequence; the loop stops
        // there, but the closing quote is still appended.
        if (len <= 0) break;  // callers pass UTF-8 only
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default:
                if (needs_unicode_escape(c)) {
                    fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                } else {
                    // A printable character is copied as its own `len` input bytes rather than
                    // re-encoded.
                    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(len));
                }
        }
        bytes += len;
        remaining -= len;
    }
    out.push_back('"');
}

void Writer::separate() {
    // A bare value outside any bracket has no level, so no comma is written for it.
    if (first_in_level_.empty()) return;
    // Example: fields a, b, c in one record write "a:", then ",b:", then ",c:"; the flag is true
    // only until the level's first entry. Only field() calls this, so map entries also go through
    // field().
    if (!first_in_level_.back()) out_.push_back(',');
    first_in_level_.back() = false;
}

Writer& Writer::open(char bracket) {
    out_.push_back(bracket);
    first_in_level_.push_back(true);
    return *this;
}

Writer& Writer::close(char bracket) {
    out_.push_back(bracket);
    // The guard means a close with no open level writes the bracket without popping an empty
    // vector.
    if (!first_in_level_.empty()) first_in_level_.pop_back();
    return *this;
}

Writer& Writer::begin_record() { return open('('); }

Writer& Writer::field(std::string_view name) {
    separate();
    out_ += name;
    out_.push_back(':');
    return *this;
}

Writer& Writer::end_record() { return close(')'); }

Writer& Writer::begin_map() { return open('{'); }

Writer& Writer::end_map() { return close('}'); }

Writer& Writer::none() {
    out_ += "None";
    return *this;
}

// Some's parenthesis opens no level: it holds a single value that needs no comma, and end_some
// writes a plain ')'.
Writer& Writer::begin_some() {
    out_ += "Some(";
    return *this;
}

Writer& Writer::end_some() {
    out_.push_back(')');
    return *this;
}

Writer& Writer::boolean(bool value) {
    out_ += value ? "true" : "false";
    return *this;
}

Writer& Writer::real(double value) {
    append_real_notation(out_, value);
    return *this;
}

Writer& Writer::real(float value) {
    append_real_notation(out_, value);
    return *this;
}

Writer& Writer::string(std::string_view text) {
    // Nothing is written for a bad text, not even quotes, so the output lacks this value and
    // status() reports why.
    if (!is_valid_utf8(text)) {
        fail("text contains invalid UTF-8 characters");
        return *this;
    }
    append_quoted(out_, text);
    return *this;
}

Writer& Writer::identifier(std::string_view name) {
    out_ += name;
    return *this;
}

// The UUID's text is quoted directly, without append_quoted's escapes.
Writer& Writer::uuid(const Uuid& id) {
    out_.push_back('"');
    out_ += id.to_string();
    out_.push_back('"');
    return *this;
}

Writer& Writer::path(const std::filesystem::path& path) {
    // native() gives the path's own bytes, which are checked and quoted as they are, with no
    // conversion.
    if (!is_valid_utf8(path.native())) {
        fail("path contains invalid UTF-8 characters");
        return *this;
    }
    append_quoted(out_, path.native());
    return *this;
}

void Writer::fail(std::string message) {
    // Later failures are dropped, so status() names the earliest bad value.
    if (!error_) error_ = Error{std::move(message)};
}

Status Writer::status() const {
    if (error_) return std::unexpected(*error_);
    return {};
}

}  // namespace kst::notation
