/*
 * Implements a strict pull JSON reader over a borrowed text. Callers take one token at a time with
 * read_token, walk arrays and objects with next_element, next_key and read_colon, and use the
 * typed reads to get checked scalars. Every scan advances the single cursor pos_, so one read must
 * finish before the next begins. String and number tokens are views into the text or into
 * scratch_, which the next escaped string overwrites. Each fault goes through fail, which turns a
 * byte count into a line and column and keeps one error, while skip_value walks nested values with
 * its own bracket stack.
 */
#include "platform/json/reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "platform/number_text.h"
#include "platform/text_escape.h"

namespace kst::json {
namespace {

// Messages for a text that ends early; fail_eof reports each of them at the last byte of the text.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only the four whitespace bytes JSON allows; any other byte, a vertical tab for instance, stops
// peek and then fails as an unexpected byte.
bool is_whitespace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The value of one hex digit in either case, or -1 for any other byte, which scan_hex4 reports as
// an invalid escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends a code point as UTF-8 in one to four bytes, chosen by its range; for example 0xE9 is
// below 0x800 and becomes 0xC3 0xA9. Its only caller, scan_escape, passes at most 0x10FFFF and
// combines or rejects surrogates first.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The power of ten of the leading significant digit of a well-formed JSON
// number (2 for 100, -3 for 0.001); saturates far outside the range of reals.
std::int64_t leading_exponent(std::string_view number) {
    // Caps the exponent digits so that a very long exponent cannot overflow the sum; any power
    // this large is already far outside the range of a double.
    constexpr std::int64_t kSaturation = 1'000'000'000'000;
    std::size_t i = number.front() == '-' ? 1 : 0;
    const std::size_t int_start = i;
    while (i < number.size() && is_digit(number[i])) ++i;
    // The digits before the point give the power: three digits, as in 123, give 2.
    std::int64_t exponent = static_cast<std::int64_t>(i - int_start) - 1;
    // A leading 0 followed by a point means the value is below one, so the power comes from the
    // zeros after the point: 0.001 has two of them and gives -3.
    if (number[int_start] == '0' && i < number.size() && number[i] == '.') {
        ++i;
        std::int64_t zeros = 0;
        while (i < number.size() && number[i] == '0') ++zeros, ++i;
        exponent = -(zeros + 1);
    }
    while (i < number.size() && (is_digit(number[i]) || number[i] == '.')) ++i;
    if (i < number.size()) {  // the exponent part
        ++i;
        const bool negative = number[i] == '-';
        if (number[i] == '-' || number[i] == '+') ++i;
        std::int64_t e = 0;
        for (; i < number.size(); ++i) e = std::min(e * 10 + (number[i] - '0'), kSaturation);
        // For example 12e-400 gives 1 - 400 = -399, a tiny value, while 5e400 gives 400.
        exponent += negative ? -e : e;
    }
    return exponent;
}

// The 64-bit real of a well-formed JSON number. Fails when it is too large;
// one too small for a real reads as zero, as JSON readers commonly do.
bool to_double(std::string_view number, double& out) {
    // On a range error from_chars leaves out unchanged, so the zero below has to be set
    // explicitly.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), out);
    if (ec == std::errc{}) return true;
    // A range error is forgiven only for underflow: a leading power above zero means the value is
    // too large, as with 1e400, and the read fails, while 1e-400 has power -400 and becomes zero.
    if (ec != std::errc::result_out_of_range || leading_exponent(number) > 0) return false;
    // Keeps the sign of the number, so -1e-400 reads as negative zero.
    out = number.front() == '-' ? -0.0 : 0.0;
    return true;
}

}  // namespace

// --- errors

// `end` counts the bytes up to and including the one at which the fault was
// found; the position is that byte's line and column.
bool Reader::fail(JsonErrorCategory category, std::string message, std::size_t end) {
    std::size_t line = 1;
    std::size_t column = 0;
    if (end > 0) {
        // The fault byte itself is left out, so a fault on a newline is reported at the end of the
        // line that newline closes, not at the start of the next one.
        const std::string_view before = text_.substr(0, end - 1);
        const std::size_t last_newline = before.rfind('\n');
        const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
        const auto earlier_lines = before.substr(0, line_start);
        line += static_cast<std::size_t>(std::count(earlier_lines.begin(), earlier_lines.end(), '\n'));
        column = end - line_start;
    }
    // A later fault replaces the error kept by an earlier one.
    error_ = JsonError{category, std::move(message), line, column};
    return false;
}

bool Reader::fail_eof(std::string_view message) {
    // Always reports at the final byte of the text, whatever pos_ is.
    return fail(JsonErrorCategory::Eof, std::string(message), text_.size());
}

bool Reader::fail_syntax_here(std::string_view message) {
    // pos_ is already past the byte that did not fit, so it counts that byte, as fail requires.
    return fail(JsonErrorCategory::Syntax, std::string(message), pos_);
}

bool Reader::fail_syntax_at_next(std::string_view message) {
    // The offending byte has only been peeked, not consumed, so one is added to include it; the
    // cap keeps the end within the text.
    return fail(JsonErrorCategory::Syntax, std::string(message), std::min(pos_ + 1, text_.size()));
}

// Data faults report at pos_, which is just past the last byte of the value whose content was
// wrong.
bool Reader::fail_data(std::string message) { return fail(JsonErrorCategory::Data, std::move(message), pos_); }

// Renders a token for a wrong-type message; it returns false only when a real is too large for a
// double, since then there is no value to print.
bool Reader::describe(const Token& token, std::string& out) {
    switch (token.kind) {
        case Token::Kind::Null: out = "null"; return true;
        case Token::Kind::Boolean: out = fmt::format("boolean `{}`", token.boolean); return true;
        // Integers print as written, so one beyond 64 bits still appears in the message.
        case Token::Kind::Integer: out = fmt::format("integer `{}`", token.text); return true;
        case Token::Kind::Real: {
            double value = 0;
            if (!to_double(token.text, value)) return false;
            out = fmt::format("floating point `{}`", format_real_notation(value));
            return true;
        }
        case Token::Kind::String: out = "string " + debug_quoted(token.text); return true;
        case Token::Kind::Array: out = "sequence"; return true;
        case Token::Kind::Object: out = "map"; return true;
    }
    return true;
}

bool Reader::fail_invalid_type(const Token& token, std::string_view expected) {
    std::string unexpected;
    // An out-of-range real is reported as a syntax fault rather than as a wrong type, the same way
    // read_f64 reports it.
    if (!describe(token, unexpected)) return fail_syntax_here("number out of range");
    return fail_data(fmt::format("invalid type: {}, expected {}", unexpected, expected));
}

bool Reader::fail_unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    // One name reads as expected `a`; several read as expected one of `a`, `b`.
    std::string expected = names.size() == 1 ? "" : "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) expected += ", ";
        fmt::format_to(std::back_inserter(expected), "`{}`", names[i]);
    }
    return fail_data(fmt::format("unknown variant `{}`, expected {}", name, expected));
}

// --- tokens

int Reader::peek() {
    while (pos_ < text_.size() && is_whitespace(text_[pos_])) ++pos_;
    // The byte is widened through unsigned char, so a byte at or above 0x80 stays positive and
    // cannot be mistaken for the -1 end marker.
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

bool Reader::read_token(Token& token) {
    // peek has skipped whitespace, so pos_ is at the token's first byte; a bracket consumes only
    // itself and leaves the contents to next_element or next_key.
    switch (peek()) {
        case -1: return fail_eof(kEofValue);
        case 'n': token.kind = Token::Kind::Null; return scan_literal("null");
        case 't':
            token.kind = Token::Kind::Boolean;
            token.boolean = true;
            return scan_literal("true");
        case 'f':
            token.kind = Token::Kind::Boolean;
            token.boolean = false;
            return scan_literal("false");
        case '"': token.kind = Token::Kind::String; return scan_string(token.text);
        case '[': ++pos_; token.kind = Token::Kind::Array; return true;
        case '{': ++pos_; token.kind = Token::Kind::Object; return true;
        case '-':
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': return scan_number(token);
        // The byte that cannot start a value is only peeked, so the fault is reported at that
        // byte.
        default: return fail_syntax_at_next("expected value");
    }
}

// Compares byte by byte and advances past each one, so a mismatch is reported at the byte that
// differed and a cut-off word as an early end.
bool Reader::scan_literal(std::string_view word) {
    for (const char expected : word) {
        if (pos_ == text_.size()) return fail_eof(kEofValue);
        if (text_[pos_++] != expected) return fail_syntax_here("expected ident");
    }
    return true;
}

bool Reader::scan_number(Token& token) {
    // Follows the JSON number grammar: an optional minus, then either 0 or a run of digits led by
    // a nonzero digit, then an optional fraction and an optional exponent.
    const std::size_t start = pos_;
    const auto at_end = [&] { return pos_ == text_.size(); };
    const auto skip_digits = [&] { while (!at_end() && is_digit(text_[pos_])) ++pos_; };
    if (text_[pos_] == '-') ++pos_;
    if (at_end()) return fail_eof(kEofValue);
    if (text_[pos_] == '0') {
        ++pos_;
        // A leading zero may not be followed by more digits, so 012 fails at the 1.
        if (!at_end() && is_digit(text_[pos_])) return fail_syntax_at_next("invalid number");
    } else if (is_digit(text_[pos_])) {
        skip_digits();
    } else {
        // A minus followed by a non-digit, as in -x, consumes that byte so that the fault is
        // reported at it.
        ++pos_;
        return fail_syntax_here("invalid number");
    }
    // The kind starts as Integer and becomes Real once a fraction or an exponent is seen, so 1e2
    // is Real even though it has no point.
    token.kind = Token::Kind::Integer;
    if (!at_end() && text_[pos_] == '.') {
        ++pos_;
        token.kind = Token::Kind::Real;
        if (at_end()) return fail_eof(kEofValue);
        // A point needs at least one digit after it, so 1.] fails at the bracket.
        if (!is_digit(text_[pos_])) return fail_syntax_at_next("invalid number");
        skip_digits();
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        token.kind = Token::Kind::Real;
        // The exponent sign is optional but a digit must follow it; 1e+ at the end of the text is
        // an early end.
        if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (at_end()) return fail_eof(kEofValue);
        if (!is_digit(text_[pos_])) {
            ++pos_;
            return fail_syntax_here("invalid number");
        }
        skip_digits();
    }
    token.text = text_.substr(start, pos_ - start);
    return true;
}

bool Reader::scan_string(std::string_view& out) {
    const std::size_t start = ++pos_;  // after the opening quote
    unsigned char bits = 0;            // the OR of all bytes: tells whether any is not ASCII
    while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            // Fast path: without a backslash the string is a view straight into the text, with no
            // copy.
            out = text_.substr(start, pos_ - start);
            ++pos_;
            // UTF-8 is checked only when some byte had its top bit set; text that is all ASCII is
            // already valid.
            if ((bits & 0x80) != 0 && !is_valid_utf8(out)) return fail_syntax_here("invalid unicode code point");
            return true;
        }
        // The first backslash hands over to the slow path, which is given the string's start so
        // that the bytes already scanned get copied.
        if (c == '\\') return scan_escaped_string(start, out);
        // Raw bytes below 0x20 are not allowed inside a JSON string, tab and newline included.
        if (c < 0x20) {
            ++pos_;
            return fail_syntax_here(kControlCharacter);
        }
        bits |= c;
        ++pos_;
    }
    return fail_eof(kEofString);
}

// The slow path of scan_string, from the first backslash on: the text is
// resolved into scratch_.
bool Reader::scan_escaped_string(std::size_t start, std::string_view& out) {
    // Copies the part before the backslash, which holds no escapes, as it stands.
    scratch_.assign(text_.substr(start, pos_ - start));
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '"') {
            const std::string_view raw = text_.substr(start, pos_ - start);
            ++pos_;
            // Escapes are ASCII, so checking the raw bytes checks the rest.
            if (!is_valid_utf8(raw)) return fail_syntax_here("invalid unicode code point");
            // out views scratch_, so it stays valid only until the next escaped string is read,
            // object keys included.
            out = scratch_;
            return true;
        }
        ++pos_;
        if (c == '\\') {
            // pos_ is now past the backslash; scan_escape reads the rest of the escape and appends
            // its result to scratch_.
            if (!scan_escape()) return false;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            return fail_syntax_here(kControlCharacter);
        } else {
            scratch_.push_back(c);
        }
    }
    return fail_eof(kEofString);
}

bool Reader::scan_escape() {
    // A backslash at the very end of the text is an early end of the string.
    if (pos_ == text_.size()) return fail_eof(kEofString);
    switch (text_[pos_++]) {
        case '"': scratch_.push_back('"'); return true;
        case '\\': scratch_.push_back('\\'); return true;
        case '/': scratch_.push_back('/'); return true;
        case 'b': scratch_.push_back('\b'); return true;
        case 'f': scratch_.push_back('\f'); return true;
        case 'n': scratch_.push_back('\n'); return true;
        case 'r': scratch_.push_back('\r'); return true;
        case 't': scratch_.push_back('\t'); return true;
        case 'u': break;
        // Any other byte after a backslash fails, and the fault is reported at that byte.
        default: return fail_syntax_here("invalid escape");
    }
    std::uint32_t cp = 0;
    if (!scan_hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_syntax_here(kLoneSurrogate);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        // A character outside the first plane: a pair of surrogate escapes.
        for (const char expected : std::string_view("\\u")) {
            // The leading half must be followed directly by a backslash and u; the two-byte view
            // holds no terminating zero, so exactly those two bytes are matched.
            if (pos_ == text_.size()) return fail_eof(kEofString);
            if (text_[pos_++] != expected) return fail_syntax_here("unexpected end of hex escape");
        }
        std::uint32_t low = 0;
        if (!scan_hex4(low)) return false;
        // A leading half followed by anything other than a trailing half fails as well.
        if (low < 0xDC00 || low > 0xDFFF) return fail_syntax_here(kLoneSurrogate);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(scratch_, cp);
    return true;
}

bool Reader::scan_hex4(std::uint32_t& out) {
    // With fewer than four bytes left the escape cannot be complete, so pos_ moves to the end and
    // the fault is the early end of the string rather than a bad digit.
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return fail_eof(kEofString);
    }
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = hex_value(text_[pos_++]);
        // A non-hex byte fails at itself, since pos_ has already passed it.
        if (v < 0) return fail_syntax_here("invalid escape");
        // Digits are shifted in most significant first, so 00e9 builds 0x00E9.
        out = out << 4 | static_cast<std::uint32_t>(v);
    }
    return true;
}

// --- structure

// The step shared by arrays and objects: the closing bracket, or the next
// item, which after the first one must follow a comma.
Step Reader::next_item(bool& first, char close, std::string_view eof_message, std::string_view expected) {
    // peek skips whitespace and leaves the byte in place; only the closing bracket and a comma are
    // consumed here, and a value's first byte is left for read_token or scan_string.
    int c = peek();
    if (c == close) {
        ++pos_;
        return Step::End;
    }
    bool ok = true;
    // An early end names the container being read, for example EOF while parsing a list.
    if (c < 0) {
        ok = fail_eof(eof_message);
    } else if (!first) {
        if (c != ',') {
            ok = fail_syntax_at_next(expected);
        } else {
            ++pos_;
            c = peek();
            // A comma followed by the closing bracket, as in [1,], fails at the bracket.
            if (c == close) ok = fail_syntax_at_next("trailing comma");
            if (c < 0) ok = fail_eof(kEofValue);
        }
    }
    // first is cleared on every path, so each later call requires a comma.
    first = false;
    return ok ? Step::Item : Step::Failed;
}

Step Reader::next_element(bool& first) { return next_item(first, ']', kEofList, "expected `,` or `]`"); }

Step Reader::next_key(bool& first, std::string_view& key) {
    const Step step = next_item(first, '}', kEofObject, "expected `,` or `}`");
    if (step != Step::Item) return step;
    // After the comma the next byte must open a string key; a number or another comma fails there.
    if (peek() != '"') {
        fail_syntax_at_next("key must be a string");
        return Step::Failed;
    }
    // The key is read like any other string, so a key with escapes lives in scratch_ until the
    // next escaped string replaces it.
    return scan_string(key) ? Step::Item : Step::Failed;
}

bool Reader::read_colon() {
    const int c = peek();
    if (c == ':') {
        ++pos_;
        return true;
    }
    if (c < 0) return fail_eof(kEofObject);
    // The fault is reported at the byte that stands where the colon should be.
    return fail_syntax_at_next("expected `:`");
}

bool Reader::skip_value() {
    // Iterative, so that a deep skipped value cannot exhaust the stack.
    skip_stack_.clear();
    Token token;
    bool first = false;
    for (;;) {
        if (!read_token(token)) return false;
        // A scalar is complete once its token is read; a container pushes its bracket, and its
        // first step is then taken without a comma.
        if (token.kind == Token::Kind::Array || token.kind == Token::Kind::Object) {
            skip_stack_.push_back(token.kind == Token::Kind::Array ? '[' : '{');
            first = true;
        }
        // Close finished containers until another value is due.
        for (;;) {
            // An empty stack means that the value begun by the first token is complete.
            if (skip_stack_.empty()) return true;
            std::string_view key;
            const Step step = skip_stack_.back() == '[' ? next_element(first) : next_key(first, key);
            if (step == Step::Failed) return false;
            if (step == Step::Item) {
                // An object item needs its colon before the outer loop reads the value.
                if (skip_stack_.back() == '{' && !read_colon()) return false;
                break;
            }
            // A closed container counts as one item of the container around it, so first stays
            // false. For [1,{"a":2}]: [ is pushed, 1 is read, the comma leads to {, which is
            // pushed, a and its colon lead to 2, then } and ] are popped.
            skip_stack_.pop_back();
            first = false;
        }
    }
}

// Succeeds when only whitespace remains; otherwise the first stray byte is reported.
bool Reader::finish() { return peek() < 0 || fail_syntax_at_next("trailing characters"); }

bool Reader::enter() {
    // The check comes before the increment, so at most kMaxDepth levels can be open, and the fault
    // points just past the bracket that would exceed them.
    if (depth_ == kMaxDepth) return fail_syntax_here("recursion limit exceeded");
    ++depth_;
    return true;
}

// --- typed values

bool Reader::read_bool(bool& out) {
    Token token;
    if (!read_token(token)) return false;
    // A token of any other kind, null included, fails as a wrong type.
    if (token.kind != Token::Kind::Boolean) return fail_invalid_type(token, "a boolean");
    out = token.boolean;
    return true;
}

bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type_name) {
    Token token;
    if (!read_token(token)) return false;
    // Only Integer tokens qualify, so 1.0 or 1e2 fails as a wrong type even though its value is
    // whole.
    if (token.kind != Token::Kind::Integer) return fail_invalid_type(token, type_name);
    std::string_view digits = token.text;
    const bool negative = digits.front() == '-';
    // The sign is set aside, so -0 reads as 0 and any other negative value fails below with its
    // text.
    if (negative) digits.remove_prefix(1);
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    bool overflow = false;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // This is value*10 + digit > kLimit rearranged so that it cannot overflow:
        // 1844674407370955161 followed by 5 gives the maximum, while followed by 6 it overflows.
        // Once set the flag stays set, and the wrapped value is not used.
        overflow = overflow || value > (kLimit - digit) / 10;
        value = value * 10 + digit;
    }
    // One message covers three cases: too large for 64 bits, above max, and negative.
    if (overflow || value > max || (negative && value != 0)) {
        return fail_data(fmt::format("invalid value: integer `{}`, expected {}", token.text, type_name));
    }
    out = value;
    return true;
}

bool Reader::read_f64(double& out) {
    Token token;
    if (!read_token(token)) return false;
    // Integer tokens are accepted too and converted to a double.
    if (token.kind != Token::Kind::Integer && token.kind != Token::Kind::Real) return fail_invalid_type(token, "f64");
    // A value too large for a double is a syntax fault at its last byte; a value too small for one
    // reads as zero.
    return to_double(token.text, out) || fail_syntax_here("number out of range");
}

bool Reader::read_string(std::string_view& out, std::string_view expected) {
    Token token;
    if (!read_token(token)) return false;
    if (token.kind != Token::Kind::String) return fail_invalid_type(token, expected);
    // The view points into the text or into scratch_, so a caller must copy it before the next
    // escaped string is read.
    out = token.text;
    return true;
}

bool Reader::read_variant_name(std::string_view& name, bool& in_object) {
    const int c = peek();
    // in_object is set before any check, so it is true whenever the value opened with a brace,
    // even when a later step fails.
    in_object = c == '{';
    if (c == '"') return read_string(name, "a string");
    if (c < 0) return fail_eof(kEofValue);
    if (c != '{') return fail_syntax_at_next("expected value");
    // The brace is consumed here rather than by read_token, so enter counts the level here and
    // finish_variant_object must close it with leave.
    ++pos_;
    if (!enter()) return false;
    Token token;
    // The name is read as a plain token rather than through next_key, so a } right after the brace
    // fails as expected value and a non-string key fails as a wrong type.
    if (!read_token(token)) return false;
    if (token.kind != Token::Kind::String) return fail_invalid_type(token, "variant identifier");
    name = token.text;
    return true;
}

bool Reader::finish_variant_object() {
    if (!read_colon()) return false;
    Token token;
    if (!read_token(token)) return false;
    // The named variant must hold null; any other value fails as a wrong type, expected unit.
    if (token.kind != Token::Kind::Null) return fail_invalid_type(token, "unit");
    const int c = peek();
    // Only the closing brace may follow, so a second key fails at its comma as expected value.
    if (c == '}') {
        ++pos_;
        leave();
        return true;
    }
    if (c < 0) return fail_eof(kEofObject);
    return fail_syntax_at_next("expected value");
}

}  // namespace kst::json
