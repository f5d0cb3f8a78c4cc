#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/json_error.h"
#include "platform/json/nesting.h"

namespace kst::json {

// The first token of a JSON value: a whole scalar, or the opening bracket of
// an array or object.
struct Token {
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Real, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    // Integer and Real: the number as written. String: the text with its
    // escapes resolved, valid until the next read.
    std::string_view text;
};

// One step through an array or object.
enum class Step : std::uint8_t { Item, End, Failed };

// A strict pull reader over one JSON text (RFC 8259). No JSON library reports
// what the experiment file's reader must: positions of data faults, repeated
// keys, the number as written, so this one is small and our own.
//
// Every operation returns false (or Step::Failed) at the first fault and
// keeps the error, whose position is that of the byte at which the fault was
// found: the last byte of the token just read, or the byte looked at that
// does not fit. A text that ends early reports its last byte (column 0 for an
// empty text).
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Skips whitespace; the next byte, or -1 at the end of the text.
    int peek();
    // Reads the first token of the next value.
    [[nodiscard]] bool read_token(Token& token);
    // After an array's opening bracket: Item when a value follows, End once
    // the closing bracket is read. `first` starts true for every array.
    [[nodiscard]] Step next_element(bool& first);
    // After an object's opening brace: Item with the next key (its escapes
    // resolved), End once the closing brace is read. The colon is read apart
    // so that a fault found on the key is reported there.
    [[nodiscard]] Step next_key(bool& first, std::string_view& key);
    [[nodiscard]] bool read_colon();
    // Reads and drops one well-formed value of any depth.
    [[nodiscard]] bool skip_value();
    // Only whitespace may follow the top-level value.
    [[nodiscard]] bool finish();

    // Counts one level of nesting after an opening bracket read as a value;
    // the inside of a skipped value does not count.
    [[nodiscard]] bool enter();
    void leave() { --depth_; }

    [[nodiscard]] bool read_bool(bool& out);
    // A JSON integer from 0 to `max`; `type_name` names the type in errors.
    [[nodiscard]] bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type_name);
    // Any JSON number.
    [[nodiscard]] bool read_f64(double& out);
    // A JSON string; `expected` names what was wanted in a wrong-type error.
    [[nodiscard]] bool read_string(std::string_view& out, std::string_view expected);

    // An enumeration value is a string naming it, or an object whose one key
    // names it and holds null. This reads the name; in the object form
    // `in_object` is set and finish_variant_object() reads the rest.
    [[nodiscard]] bool read_variant_name(std::string_view& name, bool& in_object);
    [[nodiscard]] bool finish_variant_object();

    // Error builders; each keeps the error and returns false.
    bool fail_invalid_type(const Token& token, std::string_view expected);
    bool fail_unknown_variant(std::string_view name, std::span<const std::string_view> names);
    bool fail_data(std::string message);  // at the last byte read
    bool fail_syntax_at_next(std::string_view message);

    [[nodiscard]] const JsonError& error() const { return error_; }

private:
    Step next_item(bool& first, char close, std::string_view eof_message, std::string_view expected);
    bool fail(JsonErrorCategory category, std::string message, std::size_t end);
    bool fail_eof(std::string_view message);
    bool fail_syntax_here(std::string_view message);
    bool scan_literal(std::string_view word);
    bool scan_number(Token& token);
    bool scan_string(std::string_view& out);
    bool scan_escaped_string(std::size_t start, std::string_view& out);
    bool scan_escape();
    bool scan_hex4(std::uint32_t& out);
    bool describe(const Token& token, std::string& out);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    std::string scratch_;     // strings with escapes, resolved
    std::string skip_stack_;  // the open containers of the value being skipped
    JsonError error_;
};

}  // namespace kst::json
