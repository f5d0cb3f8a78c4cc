#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace kst {

// The measurement of one ROI.
struct Intensity {
    std::uint32_t raw_summed = 0;   // sum of the grey values inside the ROI
    std::uint32_t background = 0;   // sum over the ROI of min(grey value, threshold)
    std::uint32_t pixel_count = 0;  // width x height of the ROI
    std::optional<double> loading_factor;
    std::vector<double> internal_factors;                   // one per internal control lane
    std::vector<double> loading_adjusted_internal_factors;  // the same, adjusted by the loading factor

    // raw_summed - background, clamped at 0: the sum of max(pixel - threshold, 0).
    [[nodiscard]] std::uint32_t adjusted_sum() const { return raw_summed > background ? raw_summed - background : 0; }

    // Loading-control factors from the control lanes' raw sums: the largest
    // present value divided by each value; absent stays absent, and all are
    // absent when the largest is 0.
    static std::vector<std::optional<double>> calc_loading_control_factors(
        std::vector<std::optional<std::uint32_t>> control_values);

    // Reals compare as numbers: 0.0 equals -0.0 and NaN equals nothing.
    friend bool operator==(const Intensity&, const Intensity&) = default;
};

// The sum of the factors, added in list order, divided by their count; NaN
// for an empty list.
double mean_of(const std::vector<double>& factors);

// The value an intensity CSV table carries.
enum class IntensityCalcMethod : std::uint8_t {
    AverageWoBackground = 0,
    SumWoBackground = 1,
    NormalizedWoBackground = 2,
};

std::string_view intensity_calc_method_name(IntensityCalcMethod method);

// Intensity { raw_summed: 1, background: 2, pixel_count: 3, loading_factor: None, ... }
std::string to_log_text(const Intensity& intensity);

}  // namespace kst

template <>
struct fmt::formatter<kst::Intensity> : fmt::formatter<std::string_view> {
    auto format(const kst::Intensity& v, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(kst::to_log_text(v), ctx);
    }
};

template <>
struct fmt::formatter<kst::IntensityCalcMethod> : fmt::formatter<std::string_view> {
    auto format(kst::IntensityCalcMethod v, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(kst::intensity_calc_method_name(v), ctx);
    }
};
