/*
 * Reads object-notation text through one cursor: most readers skip whitespace, consume one token
 * or bracket and return its value, or an Error placed at the cursor's line and column. Records,
 * maps and optional values are read by begin and end calls with next_field or next_key between
 * them. Each opened bracket pushes an entry on first_in_level_ that the matching close pops, so
 * opens and closes must pair. skip_value passes over a value of any shape up to a fixed nesting
 * depth, and finish checks that only whitespace is left.
 */
#include "platform/notation/reader.h"

#include <charconv>
#include <cmath>

#include <utf8proc.h>

#include "platform/text_escape.h"

namespace kst::notation {
namespace {

// Deeper nesting than this is refused, so that hostile text cannot exhaust
// the stack while an unknown value is skipped.
constexpr int kMaxDepth = 128;

bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
Status discard(const Result<T>& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Error Reader::error(std::string message) const {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return Error{std::move(message), line, pos_ - line_start + 1};
}

void Reader::skip_whitespace() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++pos_;
    }
}

// A digit may continue an identifier but not start one, so a number is never taken for a name.
bool Reader::at_identifier_start() const {
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    return is_identifier_char(c) && !is_digit(c);
}

Status Reader::expect(char c) {
    skip_whitespace();
    if (at(c)) {
        ++pos_;
        return {};
    }
    // At the end of text the message says so, which tells a truncated input apart from a wrong
    // character.
    const std::string wanted = std::string("`") + c + "`";
    return std::unexpected(error(pos_ >= text_.size() ? "unexpected end of text, expected " + wanted : "expected " + wanted));
}

Result<std::string_view> Reader::identifier() {
    skip_whitespace();
    if (!at_identifier_start()) return std::unexpected(error("expected an identifier"));
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_identifier_char(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
}

Status Reader::begin_record(std::string_view type_name) {
    skip_whitespace();
    // The type name is optional: for type_name "Point" both "Point(x:1)" and "(x:1)" are accepted.
    // identifier() cannot fail here because an identifier start was just seen.
    if (at_identifier_start()) {
        const std::size_t start = pos_;
        const std::string_view name = *identifier();
        if (name != type_name) {
            // Rewinding makes the error point at the wrong name rather than after it.
            pos_ = start;
            return std::unexpected(
                error("expected `(` or the type name `" + std::string(type_name) + "`, found `" + std::string(name) + "`"));
        }
    }
    return open('(');
}

// Returns false at the closing bracket or at end of text without consuming either, leaving close()
// to take the bracket or report it missing. After a level's first element a comma is required, and
// a trailing comma is allowed: "(a:1,)" ends after one field.
Result<bool> Reader::next_element(char close) {
    skip_whitespace();
    if (pos_ >= text_.size() || at(close)) return false;
    if (!first_in_level_.empty() && !first_in_level_.back()) {
        if (!at(',')) return std::unexpected(error(std::string("expected `,` or `") + close + "`"));
        ++pos_;
        skip_whitespace();
        if (pos_ >= text_.size() || at(close)) return false;
    }
    if (!first_in_level_.empty()) first_in_level_.back() = false;
    return true;
}

// Consumes "name:" and returns the name as a view into the text; nullopt means the level has
// ended.
Result<std::optional<std::string_view>> Reader::next_name(char close) {
    const Result<bool> more = next_element(close);
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::nullopt;
    const Result<std::string_view> name = identifier();
    if (!name) return std::unexpected(name.error());
    if (auto colon = expect(':'); !colon) return std::unexpected(colon.error());
    return *name;
}

Result<std::optional<std::string_view>> Reader::next_field() { return next_name(')'); }

Status Reader::open(char bracket) {
    if (auto opened = expect(bracket); !opened) return opened;
    first_in_level_.push_back(true);
    return {};
}

Status Reader::close(char bracket) {
    if (auto closed = expect(bracket); !closed) return closed;
    if (!first_in_level_.empty()) first_in_level_.pop_back();
    return {};
}

Status Reader::end_record() { return close(')'); }

Status Reader::begin_map() { return open('{'); }

Result<std::optional<std::string_view>> Reader::next_key() { return next_name('}'); }

Status Reader::end_map() { return close('}'); }

// "None" is consumed alone and gives false; "Some(" gives true and leaves the caller to read the
// inner value and then call end_some. No level is pushed, so the inner value gets no comma
// tracking.
Result<bool> Reader::begin_some() {
    skip_whitespace();
    const std::size_t start = pos_;
    const Result<std::string_view> name = identifier();
    if (name && *name == "None") return false;
    if (name && *name == "Some") {
        if (auto opened = expect('('); !opened) return std::unexpected(opened.error());
        return true;
    }
    pos_ = start;
    return std::unexpected(error("expected `None` or `Some`"));
}

Status Reader::end_some() {
    skip_whitespace();
    // One trailing comma is allowed, as in "Some(1,)".
    if (at(',')) ++pos_;
    return expect(')');
}

Result<bool> Reader::boolean() {
    skip_whitespace();
    const std::size_t start = pos_;
    const Result<std::string_view> name = identifier();
    if (name && *name == "true") return true;
    if (name && *name == "false") return false;
    pos_ = start;
    return std::unexpected(error("expected a boolean"));
}

// Collects the characters a number can contain without checking their order, so "1.2.3" is taken
// whole and left for the parsers to reject. A sign counts only at the start or right after e or E,
// as in "-2.5e-3".
Result<std::string_view> Reader::number_token() {
    skip_whitespace();
    const std::size_t start = pos_;
    if (at('+') || at('-')) ++pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        const bool exponent_sign = (c == '+' || c == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E');
        if (!is_digit(c) && c != '.' && c != 'e' && c != 'E' && !exponent_sign) break;
        ++pos_;
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    if (token.empty() || token == "+" || token == "-") {
        pos_ = start;
        return std::unexpected(error("expected a number"));
    }
    return token;
}

// Moves the cursor back so the error reports where the faulty token began.
Error Reader::error_at(std::size_t position, std::string message) {
    pos_ = position;
    return error(std::move(message));
}

Result<Reader::IntegerToken> Reader::integer_token() {
    skip_whitespace();
    const std::size_t start = pos_;
    const Result<std::string_view> token = number_token();
    if (!token) return std::unexpected(token.error());
    std::string_view digits = *token;
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') digits.remove_prefix(1);
    // Only decimal digits may follow the one sign, so "1.5" or "1e3" is no integer even though
    // number_token took it.
    if (digits.empty() || !std::ranges::all_of(digits, is_digit)) {
        return std::unexpected(error_at(start, "expected an integer"));
    }
    std::uint64_t magnitude = 0;
    // from_chars fails on a magnitude above the largest 64-bit unsigned value, which is reported
    // as out of range.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), magnitude).ec != std::errc{}) {
        return std::unexpected(error_at(start, "integer out of range"));
    }
    return IntegerToken{start, negative, magnitude};
}

Result<std::uint64_t> Reader::unsigned_integer() {
    const Result<IntegerToken> token = integer_token();
    if (!token) return std::unexpected(token.error());
    // "-0" is accepted as 0; any other negative value is out of range.
    if (token->negative && token->magnitude != 0) return std::unexpected(error_at(token->start, "integer out of range"));
    return token->magnitude;
}

Result<std::int64_t> Reader::signed_integer() {
    const Result<IntegerToken> token = integer_token();
    if (!token) return std::unexpected(token.error());
    constexpr auto kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A negative value may be one larger than the positive limit: "-9223372036854775808" has
    // magnitude 2^63 and passes, and 0 - 2^63 in unsigned arithmetic is 2^63, which converts to
    // the int64 minimum.
    if (token->magnitude > kMaxPositive + (token->negative ? 1 : 0)) {
        return std::unexpected(error_at(token->start, "integer out of range"));
    }
    return token->negative ? static_cast<std::int64_t>(0 - token->magnitude) : static_cast<std::int64_t>(token->magnitude);
}

namespace {

// Reads a decimal real of type T, or inf, -inf, NaN and -NaN.
template <typename T>
std::optional<T> parse_real(std::string_view token, bool& out_of_range) {
    out_of_range = false;
    // The sign is taken off before from_chars, which does not accept a leading plus, and applied
    // afterwards; NaN keeps its sign through copysign.
    const bool negative = !token.empty() && token.front() == '-';
    std::string_view body = token;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) body.remove_prefix(1);
    if (body == "inf") return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    if (body == "NaN") return std::copysign(std::numeric_limits<T>::quiet_NaN(), negative ? T(-1) : T(1));
    // Requiring a digit or a point first rejects what from_chars would otherwise accept, such as
    // "nan", "infinity" or the second minus sign of "--5".
    if (body.empty() || !(is_digit(body.front()) || body.front() == '.')) return std::nullopt;
    T value{};
    const auto parsed = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The whole body must parse: "1.2.3" stops early and is reported as not a number, while
    // "1e400" overflows a double and is reported as out of range.
    if (parsed.ptr != body.data() + body.size()) return std::nullopt;
    if (parsed.ec == std::errc::result_out_of_range) {
        out_of_range = true;
        return std::nullopt;
    }
    if (parsed.ec != std::errc{}) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

template <typename T>
Result<T> Reader::real_of() {
    skip_whitespace();
    const std::size_t start = pos_;
    // After an optional sign, a name stands for inf or NaN; any other name is read too and then
    // refused by parse_real. Otherwise the cursor returns to the start so number_token takes the
    // sign again.
    if (at('+') || at('-')) ++pos_;
    if (at_identifier_start()) {
        (void)identifier();  // inf or NaN after the sign
    } else {
        pos_ = start;
        if (const Result<std::string_view> token = number_token(); !token) return std::unexpected(token.error());
    }
    bool out_of_range = false;
    const std::optional<T> value = parse_real<T>(text_.substr(start, pos_ - start), out_of_range);
    if (!value) return std::unexpected(error_at(start, out_of_range ? "number out of range" : "expected a number"));
    return *value;
}

Result<double> Reader::real() { return real_of<double>(); }
Result<float> Reader::real32() { return real_of<float>(); }

Result<std::string> Reader::string() {
    skip_whitespace();
    const std::size_t start = pos_;
    if (!at('"')) return std::unexpected(error("expected a string"));
    ++pos_;
    std::string out;
    for (;;) {
        if (pos_ >= text_.size()) return std::unexpected(error_at(start, "unterminated string"));
        const char c = text_[pos_++];
        if (c == '"') break;
        // Other bytes are copied as they are; the whole string is checked for valid UTF-8 only
        // once it is closed.
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        const std::size_t escape_start = pos_ - 1;
        const char kind = pos_ < text_.size() ? text_[pos_++] : '\0';
        switch (kind) {
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case '\'': out.push_back('\''); break;
            case 't': out.push_back('\t'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case '0': out.push_back('\0'); break;
            case 'u': {
                const std::optional<std::uint32_t> code = unicode_escape();
                if (!code) return std::unexpected(error_at(escape_start, "invalid escape"));
                utf8proc_uint8_t buf[4];
                const auto len = utf8proc_encode_char(static_cast<utf8proc_int32_t>(*code), buf);
                out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
                break;
            }
            default: return std::unexpected(error_at(escape_start, "invalid escape"));
        }
    }
    if (!is_valid_utf8(out)) return std::unexpected(error_at(start, "string is not valid UTF-8"));
    return out;
}

std::optional<std::uint32_t> Reader::unicode_escape() {
    if (!at('{')) return std::nullopt;
    ++pos_;
    std::uint32_t code = 0;
    int digits = 0;
    // At most six hex digits are read; a seventh is left in place and then fails the check for the
    // closing brace.
    for (; pos_ < text_.size() && hex_digit(text_[pos_]) >= 0 && digits < 6; ++pos_, ++digits) {
        code = code * 16 + static_cast<std::uint32_t>(hex_digit(text_[pos_]));
    }
    if (digits == 0 || !at('}')) return std::nullopt;
    ++pos_;
    // Values above the last Unicode code point and UTF-16 surrogates are no characters and are
    // refused.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    return code;
}

Result<std::filesystem::path> Reader::path() {
    Result<std::string> text = string();
    if (!text) return std::unexpected(text.error());
    return std::filesystem::path(std::move(*text));
}

Result<Uuid> Reader::uuid() {
    skip_whitespace();
    const std::size_t start = pos_;
    const Result<std::string> text = string();
    if (!text) return std::unexpected(text.error());
    std::expected<Uuid, std::string> parsed = Uuid::parse(*text);
    if (!parsed) return std::unexpected(error_at(start, "UUID parsing failed: " + parsed.error()));
    return *parsed;
}

Status Reader::skip_value() { return skip_value_at(0); }

// Chooses by the first character: strings, sequences and numbers go through the normal readers so
// malformed ones still fail, and a name is a keyword, Some with its value, a type name with its
// bracketed body, or a bare enumeration value.
Status Reader::skip_value_at(int depth) {
    if (depth > kMaxDepth) return std::unexpected(error("recursion limit exceeded"));
    skip_whitespace();
    if (pos_ >= text_.size()) return std::unexpected(error("unexpected end of text, expected a value"));
    const char c = text_[pos_];
    if (c == '"') return discard(string());
    if (c == '[') return skip_sequence('[', ']', depth);
    if (c == '{') return skip_sequence('{', '}', depth);
    if (c == '(') return skip_sequence('(', ')', depth);
    if (is_digit(c) || c == '+' || c == '-' || c == '.') return discard(real());
    const Result<std::string_view> name = identifier();
    if (!name) return std::unexpected(name.error());
    if (*name == "true" || *name == "false" || *name == "None" || *name == "inf" || *name == "NaN") return {};
    if (*name == "Some") {
        if (auto opened = expect('('); !opened) return opened;
        if (auto inner = skip_value_at(depth + 1); !inner) return inner;
        return end_some();
    }
    // A type name before a record or tuple, or a bare enumeration value.
    skip_whitespace();
    if (at('(')) return skip_sequence('(', ')', depth);
    return {};
}

// Skips the elements of a list "[v,...]", a map "{k:v,...}" or a record or
// tuple "(name:v,...)" / "(v,...)", the reader standing at the opening bracket.
Status Reader::skip_sequence(char open_bracket, char close_bracket, int depth) {
    if (depth + 1 > kMaxDepth) return std::unexpected(error("recursion limit exceeded"));
    if (auto opened = open(open_bracket); !opened) return opened;
    for (;;) {
        const Result<bool> more = next_element(close_bracket);
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        if (close_bracket == '}') {
            if (auto key = skip_value_at(depth + 1); !key) return key;
            if (auto colon = expect(':'); !colon) return colon;
        } else if (close_bracket == ')') {
            // Records and tuples both use parentheses, so a field name is consumed only when one
            // stands there.
            skip_field_name();
        }
        if (auto value = skip_value_at(depth + 1); !value) return value;
    }
    return close(close_bracket);
}

// Inside parentheses an element may be a named field: "name:" is consumed
// when it stands there, otherwise the reader stays where it was.
void Reader::skip_field_name() {
    // For "(x: 1)" this consumes "x:"; for "(A, B)" or "(Foo(1))" no colon follows the name, so
    // the cursor goes back and the name is skipped as a value.
    const std::size_t start = pos_;
    if (!at_identifier_start()) return;
    (void)identifier();
    skip_whitespace();
    if (at(':')) ++pos_;
    else pos_ = start;
}

// Called after the top-level value, so that anything after it apart from whitespace is an error.
Status Reader::finish() {
    skip_whitespace();
    if (pos_ < text_.size()) return std::unexpected(error("trailing characters"));
    return {};
}

}  // namespace kst::notation
