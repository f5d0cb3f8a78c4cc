/*
 * Turns the raw sums of the control lanes into loading-control factors, averages factor lists,
 * names the intensity calculation methods and renders an Intensity as log text. Rendering builds
 * on the log_text helpers, so an absent factor prints as None and the factor lists print in square
 * brackets.
 */
#include "models/intensity.h"

#include <algorithm>

#include "models/log_text.h"

namespace kst {

std::vector<std::optional<double>> Intensity::calc_loading_control_factors(
    std::vector<std::optional<std::uint32_t>> control_values) {
    // Absent values are skipped. For {Some(200), None, Some(50)}, largest is 200 and the factors
    // come out as {1.0, None, 4.0}.
    std::uint32_t largest = 0;
    for (const auto& v : control_values) {
        if (v) largest = std::max(largest, *v);
    }
    std::vector<std::optional<double>> factors(control_values.size());
    // When every value is absent or 0, the result still has one entry per input, all of them
    // absent.
    if (largest == 0) return factors;
    for (std::size_t i = 0; i < control_values.size(); ++i) {
        // A control lane summing to 0 gets positive infinity, as the division gives.
        if (control_values[i]) factors[i] = static_cast<double>(largest) / static_cast<double>(*control_values[i]);
    }
    return factors;
}

double mean_of(const std::vector<double>& factors) {
    double sum = 0.0;
    for (const double f : factors) sum += f;
    // For {1.0, 2.0, 3.0} the sum is 6.0, divided by a count of 3, which gives 2.0.
    return sum / static_cast<double>(factors.size());
}

std::string_view intensity_calc_method_name(IntensityCalcMethod method) {
    switch (method) {
        case IntensityCalcMethod::AverageWoBackground: return "AverageWoBackground";
        case IntensityCalcMethod::SumWoBackground: return "SumWoBackground";
        case IntensityCalcMethod::NormalizedWoBackground: return "NormalizedWoBackground";
    }
    // This is reached only for a value outside the three enumerators, and it reports the first
    // name.
    return "AverageWoBackground";
}

std::string to_log_text(const Intensity& v) {
    // Doubled braces are fmt escapes for literal braces. The optional factor and the lists are
    // appended after the formatted head.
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
