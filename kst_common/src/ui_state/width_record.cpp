/*
 * Writes and reads a record whose one field is a width. The reader starts from the caller's
 * default width and overwrites it only when the text holds a width field, so a text without that
 * field still gives a width.
 */
#include "ui_state/width_record.h"

#include "platform/notation/writer.h"
#include "ui_state/ui_state_memory.h"

namespace kst::ui_state {

std::string width_record_text(float width) {
    notation::Writer writer;
    writer.begin_record().field("width").real(width).end_record();
    return writer.take_output();
}

std::expected<float, std::string> read_width_record(std::string_view text, std::string_view type_name,
                                                    float default_width) {
    float width = default_width;
    notation::Reader reader(text);
    auto read = read_record_text(reader, type_name, [&](std::string_view field) -> notation::Result<bool> {
        if (field == "width") return reader.read_into(width);
        // Any other field answers false, so read_record_text skips it with its value.
        return false;
    });
    if (!read) return std::unexpected(read.error());
    return width;
}

}  // namespace kst::ui_state
