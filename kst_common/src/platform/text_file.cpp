/*
 * Reads a regular file with a size cap and accepts its bytes only when they are well-formed UTF-8,
 * passing open and read errors through unchanged.
 */
#include "platform/text_file.h"

#include "platform/regular_file.h"
#include "platform/text_escape.h"

namespace kst {

std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path, std::size_t max_bytes) {
    auto file = RegularFile::open(path);
    if (!file) return std::unexpected(file.error());
    auto text = file->read_all(max_bytes);
    if (!text) return std::unexpected(text.error());
    if (!is_valid_utf8(*text)) return std::unexpected(IoError{IoErrorKind::InvalidData, "stream did not contain valid UTF-8"});
    return text;
}

}  // namespace kst
