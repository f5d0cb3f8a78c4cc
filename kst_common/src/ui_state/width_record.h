#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kst::ui_state {

// The text of a record whose one field is a panel width in points:
// (width:150.0).
std::string width_record_text(float width);

// Reads such a text; a missing field gives `default_width`.
std::expected<float, std::string> read_width_record(std::string_view text, std::string_view type_name,
                                                    float default_width);

}  // namespace kst::ui_state
