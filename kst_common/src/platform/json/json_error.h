#pragma once

#include <cstddef>
#include <string>

#include "platform/io_error.h"

namespace kst {

// What kind of fault stopped a JSON read or write.
enum class JsonErrorCategory {
    Io,      // the text could not be produced or consumed
    Syntax,  // malformed JSON
    Data,    // well-formed JSON that does not fit the record
    Eof,     // the text ends inside a value
};

// A JSON read or write error: the message and, for reads, the position of the
// fault (line from 1, column in bytes; 0 when there is no position).
struct JsonError {
    JsonErrorCategory category = JsonErrorCategory::Data;
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // The message, followed by " at line {} column {}" when there is a position.
    [[nodiscard]] std::string text() const;
    // Error("message", line: L, column: C), the form the log shows.
    [[nodiscard]] std::string debug() const;
    // The error as an I/O error: unexpected end of file for a truncated text,
    // invalid data otherwise; the message is text().
    [[nodiscard]] IoError to_io_error() const;

    friend bool operator==(const JsonError&, const JsonError&) = default;
};

}  // namespace kst
