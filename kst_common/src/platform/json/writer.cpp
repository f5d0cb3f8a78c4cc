/*
 * Builds compact JSON into one string as calls arrive. need_comma_ records whether the next value
 * or key must be preceded by a comma, and depth_ counts open containers so that nesting that goes
 * too deep records an error while output carries on. Strings are escaped through a byte table
 * built at compile time.
 */
#include "platform/json/writer.h"

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "platform/number_text.h"

namespace kst::json {
namespace {

// For every byte: 0 when it is written as it is, else the letter of its short
// escape, or 'u' for the \u00XX form.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

}  // namespace

void Writer::before_value() {
    // A value that follows a sibling gets a comma; after a key or an opening bracket need_comma_
    // is false, so it gets none.
    if (need_comma_) out_.push_back(',');
    need_comma_ = true;
}

void Writer::open(char bracket) {
    before_value();
    out_.push_back(bracket);
    need_comma_ = false;
    // Checked after the increment, so exactly kMaxDepth levels succeed, the same limit as
    // Reader::enter; the bracket is still written and writing goes on.
    if (++depth_ > kMaxDepth) {
        fail(fmt::format("nesting deeper than {} levels would make the text unreadable", kMaxDepth));
    }
}

void Writer::begin_object() { open('{'); }

void Writer::end_object() {
    out_.push_back('}');
    need_comma_ = true;
    --depth_;
}

void Writer::begin_array() { open('['); }

void Writer::end_array() {
    out_.push_back(']');
    need_comma_ = true;
    --depth_;
}

void Writer::key(std::string_view name) {
    if (need_comma_) out_.push_back(',');
    out_.push_back('"');
    out_.append(name);
    out_.append("\":");
    // The value that follows a key takes no comma.
    need_comma_ = false;
}

void Writer::null() {
    before_value();
    out_.append("null");
}

void Writer::boolean(bool value) {
    before_value();
    out_.append(value ? "true" : "false");
}

void Writer::unsigned_integer(std::uint64_t value) {
    before_value();
    // 20 bytes hold the largest 64-bit value, 18446744073709551615, so to_chars cannot run out of
    // room.
    char buf[20];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, result.ptr);
}

void Writer::real(double value) {
    before_value();
    append_real_json(out_, value);
}

void Writer::string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    before_value();
    out_.push_back('"');
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const char escape = kEscapes[byte];
        if (escape == 0) continue;
        out_.append(text.substr(run, i - run));
        run = i + 1;
        out_.push_back('\\');
        out_.push_back(escape);
        if (escape == 'u') {
            out_.append("00");
            out_.push_back(kHex[byte >> 4]);
            out_.push_back(kHex[byte & 0x0F]);
        }
    }
    out_.append(text.substr(run));
    out_.push_back('"');
}

void Writer::fail(std::string message) {
    // Only the first message is kept; no position is tracked, so line and column are 0.
    if (!error_) error_ = JsonError{JsonErrorCategory::Data, std::move(message), 0, 0};
}

}  // namespace kst::json
