/*
 * Formats a notation error's message, adding its line and column when a position is known.
 */
#include "platform/notation/error.h"

#include <fmt/format.h>

namespace kst::notation {

std::string Error::located_text() const {
    if (line == 0) return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace kst::notation
