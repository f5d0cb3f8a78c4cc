#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace kst::notation {

// A failed read or write of an object-notation text. Reader errors carry the
// position of the fault (line from 1, column in bytes from 1); writer errors
// have none (0).
struct Error {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // The message alone; callers that log it add their own context.
    [[nodiscard]] const std::string& text() const { return message; }
    // The message followed by " at line L column C" when there is a position.
    [[nodiscard]] std::string located_text() const;

    friend bool operator==(const Error&, const Error&) = default;
};

using Status = std::expected<void, Error>;
template <typename T>
using Result = std::expected<T, Error>;

}  // namespace kst::notation
