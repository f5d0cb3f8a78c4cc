#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "platform/json/reader.h"

namespace kst::json {

// Reads a record. As an object its keys may come in any order: an unknown key
// is skipped with its value, a repeated key fails. As an array it holds the
// values in key order: missing values at the end keep their defaults, an
// extra value fails. `read_field(i)` reads the value of key i; `seen`, when
// given, gets bit i for every field read. `expected` names the record in a
// wrong-type error ("struct Lane").
template <std::size_t N, typename ReadField>
bool read_record(Reader& reader, std::string_view expected, const std::array<std::string_view, N>& keys,
                 ReadField&& read_field, std::uint32_t* seen = nullptr) {
    static_assert(N < 32, "the seen-field mask holds 32 fields");
    Token token;
    if (!reader.read_token(token)) return false;
    if (token.kind != Token::Kind::Object && token.kind != Token::Kind::Array) {
        return reader.fail_invalid_type(token, expected);
    }
    if (!reader.enter()) return false;
    std::uint32_t mask = 0;
    bool first = true;
    if (token.kind == Token::Kind::Object) {
        std::string_view key;
        for (;;) {
            const Step step = reader.next_key(first, key);
            if (step == Step::Failed) return false;
            if (step == Step::End) break;
            const auto index = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
            if (index < N && (mask >> index & 1U) != 0) {
                return reader.fail_data(fmt::format("duplicate field `{}`", keys[index]));
            }
            if (!reader.read_colon()) return false;
            if (index == N) {
                if (!reader.skip_value()) return false;
                continue;
            }
            mask |= 1U << index;
            if (!read_field(index)) return false;
        }
    } else {
        for (std::size_t index = 0;; ++index) {
            const Step step = reader.next_element(first);
            if (step == Step::Failed) return false;
            if (step == Step::End) break;
            if (index == N) return reader.fail_syntax_at_next("trailing characters");
            mask |= 1U << index;
            if (!read_field(index)) return false;
        }
    }
    reader.leave();
    if (seen != nullptr) *seen = mask;
    return true;
}

// Reads an array, calling `read_item()` for every value.
template <typename ReadItem>
bool read_list(Reader& reader, ReadItem&& read_item) {
    Token token;
    if (!reader.read_token(token)) return false;
    if (token.kind != Token::Kind::Array) return reader.fail_invalid_type(token, "a sequence");
    if (!reader.enter()) return false;
    bool first = true;
    for (;;) {
        const Step step = reader.next_element(first);
        if (step == Step::Failed) return false;
        if (step == Step::End) break;
        if (!read_item()) return false;
    }
    reader.leave();
    return true;
}

// Reads an enumeration value: a string naming it, or an object whose one key
// names it and holds null. `names[i]` names `values[i]`; an unknown name fails.
template <typename Enum, std::size_t N>
bool read_variant(Reader& reader, const std::array<std::string_view, N>& names,
                  const std::array<Enum, N>& values, Enum& out) {
    std::string_view name;
    bool in_object = false;
    if (!reader.read_variant_name(name, in_object)) return false;
    const auto index = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    if (index == N) return reader.fail_unknown_variant(name, names);
    out = values[index];
    return !in_object || reader.finish_variant_object();
}

}  // namespace kst::json
