#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/json_error.h"
#include "platform/json/nesting.h"

namespace kst::json {

// Writes compact JSON: no whitespace anywhere, commas placed as values and
// keys follow each other. Objects and arrays nested deeper than kMaxDepth
// fail the write, so that nothing is written that cannot be read back. Strings escape the double quote, the backslash and
// the characters below 32 (short forms for 8, 9, 10, 12 and 13, \u00XX for
// the rest); everything else, non-ASCII included, is written unchanged.
class Writer {
public:
    Writer() = default;
    // Reserves room for a text of about `expected_size` bytes.
    explicit Writer(std::size_t expected_size) { out_.reserve(expected_size); }
    // Writes into `buffer`, emptied first; its room is kept, so a caller
    // that hands the same buffer to every write touches no fresh memory
    // once it is large enough.
    Writer(std::string buffer, std::size_t expected_size) : out_(std::move(buffer)) {
        out_.clear();
        out_.reserve(expected_size);
    }

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // An object key. Keys are the program's own ASCII names, written without
    // escaping.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void unsigned_integer(std::uint64_t value);
    // The fewest digits that read back as the same real; null when not finite.
    void real(double value);
    void string(std::string_view text);

    // Keeps the first failure; the text is then not to be used.
    void fail(std::string message);
    [[nodiscard]] const std::optional<JsonError>& error() const { return error_; }

    [[nodiscard]] std::string take() { return std::move(out_); }

private:
    void before_value();
    void open(char bracket);

    std::string out_;
    bool need_comma_ = false;
    std::size_t depth_ = 0;
    std::optional<JsonError> error_;
};

}  // namespace kst::json
