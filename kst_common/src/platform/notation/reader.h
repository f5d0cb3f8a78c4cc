#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/notation/error.h"
#include "platform/uuid.h"

namespace kst::notation {

// Whether a field that a record knows may occur twice in one record.
enum class Repeats { Reject, LaterWins };

// A pull reader of the struct-like object notation. It accepts what Writer
// produces and, beyond that, whitespace between any two tokens, a comma after
// the last field, map entry or Some value, a record's own type name before
// its "(", any signed decimal number for a real (also inf, -inf, NaN and
// -NaN) and any decimal integer that fits the field's type. Each operation
// skips leading whitespace, reads one item and leaves the reader behind it;
// on failure the error names the fault and its position.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // A record: the optional type name, "(", its fields, ")". `on_field` is
    // called with each field name, the reader standing at the value; it reads
    // the value and returns true, or returns false for a field it does not
    // know, whose value is then skipped. A known field that occurs twice is
    // an error unless `repeats` is LaterWins.
    template <typename OnField>
    Status read_record(std::string_view type_name, OnField&& on_field, Repeats repeats = Repeats::Reject);

    // The pieces of read_record, for records that act between the last field
    // and the closing parenthesis.
    Status begin_record(std::string_view type_name);
    // The next field's name with its ':' consumed; nothing at ")" or at the
    // end of the text (end_record then reports what is missing).
    Result<std::optional<std::string_view>> next_field();
    Status end_record();

    // A map with identifier keys: "{", entries "key:value", "}". next_key
    // gives the next key with its ':' consumed, nothing at "}".
    Status begin_map();
    Result<std::optional<std::string_view>> next_key();
    Status end_map();

    // None (absent) or Some(value), `read_value()` reading the value and
    // returning a Result<T>.
    template <typename ReadValue>
    auto optional(ReadValue&& read_value) -> Result<std::optional<typename std::invoke_result_t<ReadValue>::value_type>>;

    Result<bool> boolean();
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Result<T> integer();
    Result<double> real();
    Result<float> real32();
    Result<std::string> string();
    Result<std::filesystem::path> path();
    // A text holding a UUID; a bad one fails with "UUID parsing failed: ...".
    Result<Uuid> uuid();
    Result<std::string_view> identifier();
    // Reads and drops one well-formed value of any kind.
    Status skip_value();

    // Reads a value of the target's type into it and returns true, the form
    // a read_record field handler returns.
    template <typename T>
    Result<bool> read_into(T& target);

    // Only whitespace may follow.
    Status finish();

    // An error at the current position.
    [[nodiscard]] Error error(std::string message) const;

private:
    struct IntegerToken {
        std::size_t start;
        bool negative;
        std::uint64_t magnitude;
    };

    Result<bool> begin_some();
    Status end_some();
    Result<IntegerToken> integer_token();
    Result<std::int64_t> signed_integer();
    Result<std::uint64_t> unsigned_integer();
    Result<std::string_view> number_token();
    template <typename T>
    Result<T> real_of();
    std::optional<std::uint32_t> unicode_escape();
    Result<bool> next_element(char close);
    // The next "name:" before `close`, or nothing at `close`.
    Result<std::optional<std::string_view>> next_name(char close);
    Status skip_value_at(int depth);
    Status skip_sequence(char open_bracket, char close, int depth);
    // An opening bracket that starts a level of separated elements, and the
    // closing bracket that ends it.
    Status open(char bracket);
    Status close(char bracket);
    void skip_field_name();
    Status expect(char c);
    // Moves back to `position` and makes the error there.
    Error error_at(std::size_t position, std::string message);
    void skip_whitespace();
    [[nodiscard]] bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    [[nodiscard]] bool at_identifier_start() const;

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<bool> first_in_level_;
};

template <typename OnField>
Status Reader::read_record(std::string_view type_name, OnField&& on_field, Repeats repeats) {
    if (auto begun = begin_record(type_name); !begun) return begun;
    std::vector<std::string_view> seen;
    for (;;) {
        const Result<std::optional<std::string_view>> name = next_field();
        if (!name) return std::unexpected(name.error());
        if (!*name) break;
        const std::string_view field = **name;
        const bool repeated = std::find(seen.begin(), seen.end(), field) != seen.end();
        if (repeated && repeats == Repeats::Reject) return std::unexpected(error("duplicate field `" + std::string(field) + "`"));
        const Result<bool> known = on_field(field);
        if (!known) return std::unexpected(known.error());
        if (!*known) {
            if (auto skipped = skip_value(); !skipped) return skipped;
        } else if (!repeated) {
            seen.push_back(field);
        }
    }
    return end_record();
}

template <typename ReadValue>
auto Reader::optional(ReadValue&& read_value)
    -> Result<std::optional<typename std::invoke_result_t<ReadValue>::value_type>> {
    using T = typename std::invoke_result_t<ReadValue>::value_type;
    const Result<bool> some = begin_some();
    if (!some) return std::unexpected(some.error());
    if (!*some) return std::optional<T>();
    auto value = read_value();
    if (!value) return std::unexpected(value.error());
    if (auto ended = end_some(); !ended) return std::unexpected(ended.error());
    return std::optional<T>(std::move(*value));
}

template <std::integral T>
    requires(!std::same_as<T, bool>)
Result<T> Reader::integer() {
    if constexpr (std::is_signed_v<T>) {
        const std::size_t start = pos_;
        const Result<std::int64_t> value = signed_integer();
        if (!value) return std::unexpected(value.error());
        if (*value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
            pos_ = start;
            return std::unexpected(error("integer out of range"));
        }
        return static_cast<T>(*value);
    } else {
        const std::size_t start = pos_;
        const Result<std::uint64_t> value = unsigned_integer();
        if (!value) return std::unexpected(value.error());
        if (*value > std::numeric_limits<T>::max()) {
            pos_ = start;
            return std::unexpected(error("integer out of range"));
        }
        return static_cast<T>(*value);
    }
}

namespace detail {
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <typename T>
Result<bool> Reader::read_into(T& target) {
    auto store = [&target](auto value) -> Result<bool> {
        if (!value) return std::unexpected(value.error());
        target = std::move(*value);
        return true;
    };
    if constexpr (detail::is_optional<T>::value) {
        return store(optional([this]() -> Result<typename T::value_type> {
            typename T::value_type inner{};
            if (const Result<bool> read = read_into(inner); !read) return std::unexpected(read.error());
            return inner;
        }));
    } else if constexpr (std::same_as<T, bool>) {
        return store(boolean());
    } else if constexpr (std::integral<T>) {
        return store(integer<T>());
    } else if constexpr (std::same_as<T, double>) {
        return store(real());
    } else if constexpr (std::same_as<T, float>) {
        return store(real32());
    } else if constexpr (std::same_as<T, std::string>) {
        return store(string());
    } else if constexpr (std::same_as<T, std::filesystem::path>) {
        return store(path());
    } else if constexpr (std::same_as<T, Uuid>) {
        return store(uuid());
    } else {
        static_assert(sizeof(T) == 0, "read_into has no reader for this type");
    }
}

}  // namespace kst::notation
