/*
 * Formats JSON errors for messages and logs and converts them to I/O errors.
 */
#include "platform/json/json_error.h"

#include <fmt/format.h>

#include "platform/text_escape.h"

namespace kst {

std::string JsonError::text() const {
    if (line == 0) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

std::string JsonError::debug() const {
    return fmt::format("Error({}, line: {}, column: {})", debug_quoted(message), line, column);
}

IoError JsonError::to_io_error() const {
    const IoErrorKind kind = category == JsonErrorCategory::Eof ? IoErrorKind::UnexpectedEof : IoErrorKind::InvalidData;
    // `os_code` stays 0, so the I/O error's text is this text unchanged.
    return IoError{kind, text()};
}

}  // namespace kst
