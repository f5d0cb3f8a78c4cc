#pragma once

#include <charconv>
#include <concepts>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/notation/error.h"
#include "platform/uuid.h"

namespace kst::notation {

// Writes the compact struct-like object notation: records as
// (name:value,...), maps as {key:value,...}, optional values as None or
// Some(value), enumeration values as bare identifiers, no whitespace, no type
// names, no trailing commas. The first failure (a text or path that is not
// valid UTF-8) is kept and reported by status(); a record's serialize
// returns it after writing its fields.
class Writer {
public:
    Writer& begin_record();
    // Starts a field of the open record (or an identifier-keyed entry of the
    // open map): the separator, the name and ':'; the value follows.
    Writer& field(std::string_view name);
    Writer& end_record();
    Writer& begin_map();
    Writer& end_map();

    Writer& none();
    Writer& begin_some();
    Writer& end_some();
    // None, or Some(value) with `write_value(*value)` writing the value.
    template <typename T, typename F>
    Writer& optional(const std::optional<T>& value, F&& write_value) {
        if (!value) return none();
        begin_some();
        write_value(*value);
        return end_some();
    }

    Writer& boolean(bool value);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Writer& integer(T value) {
        char buf[24];
        const auto result = std::to_chars(buf, buf + sizeof buf, value);
        out_.append(buf, result.ptr);
        return *this;
    }
    Writer& real(double value);
    Writer& real(float value);
    // A text in double quotes with the notation's escapes.
    Writer& string(std::string_view text);
    Writer& identifier(std::string_view name);
    Writer& uuid(const Uuid& id);
    // A path as a text; fails with "path contains invalid UTF-8 characters"
    // when its bytes are not UTF-8.
    Writer& path(const std::filesystem::path& path);

    // Records a failure; the first one is kept.
    void fail(std::string message);
    [[nodiscard]] Status status() const;
    [[nodiscard]] const std::string& output() const { return out_; }
    [[nodiscard]] std::string take_output() { return std::move(out_); }

private:
    void separate();
    Writer& open(char bracket);
    Writer& close(char bracket);

    std::string out_;
    std::vector<bool> first_in_level_;
    std::optional<Error> error_;
};

// Appends `text` in double quotes with the notation's escapes: \\, \", \',
// \t, \n, \r, \0, and \u{hex} for every other character that is not
// printable and for every grapheme-extending mark. `text` must be UTF-8.
void append_quoted(std::string& out, std::string_view text);

}  // namespace kst::notation
