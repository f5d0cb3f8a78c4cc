#include "models/intensity.h"

#include "models/log_text.h"

namespace kst {

std::string_view intensity_calc_method_name(IntensityCalcMethod method) {
    switch (method) {
        case IntensityCalcMethod::AverageWoBackground: return "AverageWoBackground";
        case IntensityCalcMethod::SumWoBackground: return "SumWoBackground";
        case IntensityCalcMethod::NormalizedWoBackground: return "NormalizedWoBackground";
    }
    return "AverageWoBackground";
}

std::string to_log_text(const Intensity& v) {
    std::string out = fmt::format("Intensity {{ raw_summed: {}, background: {}, pixel_count: {}, loading_factor: ",
                                  v.raw_summed, v.background, v.pixel_count);
    log_text::append_optional_real(out, v.loading_factor);
    out += ", internal_factors: ";
    log_text::append_reals(out, v.internal_factors);
    out += ", loading_adjusted_internal_factors: ";
    log_text::append_reals(out, v.loading_adjusted_internal_factors);
    out += " }";
    return out;
}

}  // namespace kst
