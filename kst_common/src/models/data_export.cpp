// The intensity tables: one column per image, one line per lane position.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "models/data.h"
#include "platform/number_text.h"

namespace kst {
namespace {

// The normalised value: loading-adjusted internal controls with the loading
// factor, else the internal controls alone, else the loading factor alone.
std::optional<double> normalized(const Intensity& v) {
    const double a = v.adjusted_sum();
    if (!v.loading_adjusted_internal_factors.empty() && v.loading_factor) {
        return a * mean_of(v.loading_adjusted_internal_factors) * *v.loading_factor;
    }
    if (!v.internal_factors.empty()) return a * mean_of(v.internal_factors);
    if (v.loading_factor) return a * *v.loading_factor;
    return std::nullopt;
}

// The cell of one image for lane position k; nothing for an empty cell.
void append_cell(std::string& out, const ImageData& image, std::size_t k, IntensityCalcMethod method) {
    if (k >= image.lanes.size()) return;
    const std::optional<Region>& roi = image.lanes[k].roi;
    if (!roi || !roi->intensity) return;
    const Intensity& v = *roi->intensity;
    switch (method) {
        case IntensityCalcMethod::AverageWoBackground:
            if (v.pixel_count != 0) append_real_csv(out, static_cast<double>(v.adjusted_sum()) / v.pixel_count);
            return;
        case IntensityCalcMethod::SumWoBackground:
            fmt::format_to(std::back_inserter(out), "{}", v.adjusted_sum());
            return;
        case IntensityCalcMethod::NormalizedWoBackground:
            if (const auto value = normalized(v)) append_real_csv(out, *value);
            return;
    }
}

}  // namespace

std::string Data::export_intensities_to_csv(IntensityCalcMethod method) {
    std::size_t positions = 0;
    for (const ImageData& image : images) positions = std::max(positions, image.lanes.size());
    // Every image is brought up to date before its cells are read; the cells
    // only read, so one calculation per image gives the same table as one
    // per cell. An image without decoded pixels keeps its stored values.
    if (positions > 0) {
        for (ImageData& image : images) image.calc_intensities();
    }

    std::string out;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (i > 0) out += ',';
        out += images[i].name;
    }
    for (std::size_t k = 0; k < positions; ++k) {
        out += '\n';
        for (std::size_t i = 0; i < images.size(); ++i) {
            if (i > 0) out += ',';
            append_cell(out, images[i], k, method);
        }
    }
    return out;
}

}  // namespace kst
