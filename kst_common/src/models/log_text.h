#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/number_text.h"

// Pieces of the text forms that log messages print for records: an absent
// value as None, a present one as Some(value), lists in square brackets,
// reals in their shortest log form.
namespace kst::log_text {

inline void append_real(std::string& out, double v) { append_real_log(out, v); }

inline void append_optional_real(std::string& out, const std::optional<double>& v) {
    if (!v) {
        out += "None";
        return;
    }
    out += "Some(";
    append_real(out, *v);
    out += ')';
}

inline void append_reals(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        append_real(out, values[i]);
    }
    out += ']';
}

}  // namespace kst::log_text
