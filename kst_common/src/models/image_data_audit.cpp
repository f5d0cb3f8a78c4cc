// The audit table: every number behind one image's quantification.
#include <iterator>

#include <fmt/format.h>

#include "models/image_data.h"
#include "platform/number_text.h"

namespace kst {
namespace {

// Header name and description of one table column. The first row of the table holds the names and
// the second row holds the descriptions.
struct Column {
    std::string_view name;
    std::string_view description;  // written in double quotes
    bool cites_note = false;       // the note address and a blank follow the description
};

// Eighteen columns, listed in the order append_lane and append_measured write a lane's cells. A
// column added, removed or moved here needs the same change there, or every later cell shifts
// under the wrong header.
constexpr Column kColumns[] = {
    {"Lane ID", "Lane identifier"},
    {"Background Threshold", "Threshold intensity value used to separate foreground from background."},
    {"Total Background Subtracted",
     "Total background subtracted from the ROI. The threshold is subtracted from each pixel intensity and if the "
     "background is larger than the pixel intensity, only the difference is subtracted. This means ROIs of the same "
     "size can have different values. formula: value=SUM(MAX(pixel_intensity - background_threshold, 0)"},
    {"Pixel Count", "Total number of pixels contained in the ROI. "},
    {"Raw Sum Intensity",
     "Sum of pixel intensity values in the ROI without subtracting background. formula: value=Sum(pixel_intensity)"},
    {"Adjusted Sum Intensity",
     "Sum of pixel intensity values after the total background has been subtracted formula: "
     "value=Sum(pixel_intensity)-total_background"},
    {"Raw Mean Intensity",
     "Raw mean intensity value calculated by taking the raw summed intensity and dividing by pixel count. formula: "
     "value=raw_sum_intensity / pixel_count"},
    {"Adjusted Mean Intensity",
     "Adjusted mean intensity value calculated by taking the adjusted summed intensity and dividing by pixel count. "
     "formula: value=sum_intensity / pixel_count"},
    {"Loading Control Factor",
     "The loading control factor calculated as the INVERSE of what is documented here from the raw summed "
     "intensity: ",
     true},
    {"Loading Control Normalized Intensity",
     "The adjusted summed intensity MULTIPLIED (since we use the INVERSE previously) by the loading control factor "
     "as documented here: ",
     true},
    {"Internal Control Factors",
     "Internal control factors used to normalize the intensity values. This is a vector of factors for each internal "
     "control. formula: value=1/adjusted_summed_intensity "},
    {"Internal Control Combined Factor",
     "The combined internal control factors found by averaging the vector of factors provided in the previous "
     "column. formula: value=sum(internal_control_factors)/internal_control_factor_count "},
    {"Internal Control Normalized Intensity",
     "The adjusted summed intensity relative to the internal control lanes (lanes in same image) average summed "
     "intensity. This does NOT account for loading control. formula: "
     "value=adjusted_sum_intensity*combined_internal_control_factor "},
    {"Loading Control Adjusted Internal Control Factors",
     "The loading control adjusted internal control factors. formula: "
     "value=1/(internal_control_intensity*associated_loading_control_factor) "},
    {"Loading Control Adjusted Internal Control Combined Factor",
     "The combined loading control adjusted factors. formula: "
     "value=sum(adjusted_internal_control_factors)/internal_control_factor_count "},
    {"Normalized Intensity",
     "The final normalized intensity accounting for loading and internal controls found by dividing the "
     "loading_control_normalized value by the average internal control lane intensities after they are normalized "
     "to their loading control. formula: "
     "value=loading_control_normalized/sum(internal_control_loading_normalized)/internal_control_count"},
    {"ROI (x y width height)",
     "Region of interest on the image expressed as a rectangle with starting x,y position and the width and height."},
    {"Background Detection Method",
     "An identifier for the background detection method used to detect the background threshold for the lane."},
};

// The descriptions contain commas, so each is wrapped in double quotes to stay one CSV cell. For
// the two loading-control columns, the note address and a blank go inside the same quotes, right
// after the text that ends in "here: ".
void append_description(std::string& out, const Column& column) {
    out += '"';
    out += column.description;
    if (column.cites_note) {
        out += kNormalizationNoteAddress;
        out += ' ';
    }
    out += '"';
}

// Short identifier written in the last column. Each enumerator has its own case, and a value
// outside them falls through to "none".
std::string_view method_id(BackgroundDetectionMethod method) {
    switch (method) {
        case BackgroundDetectionMethod::None: return "none";
        case BackgroundDetectionMethod::AutoOtsuImage: return "auto_otsu";
        case BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom: return "median_ROI_top_bottom";
    }
    return "none";
}

void append_uint(std::string& out, std::uint64_t value) { fmt::format_to(std::back_inserter(out), "{}", value); }

// A list goes into one cell with its values separated by blanks, not commas, so it never spreads
// over several columns. An empty list leaves the cell empty.
void append_reals(std::string& out, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ' ';
        append_real_csv(out, values[i]);
    }
}

// Columns 5 to 16 of a measured ROI, each preceded by its comma.
void append_measured(std::string& out, const Intensity& v) {
    // The adjusted sum as a real, so the means and products below are computed in floating point.
    const double a = v.adjusted_sum();
    const auto cell = [&out] { out += ','; };
    const auto real_cell = [&out](double value) {
        out += ',';
        append_real_csv(out, value);
    };
    cell();
    append_uint(out, v.raw_summed);
    cell();
    append_uint(out, v.adjusted_sum());
    // A ROI of zero pixels leaves both mean cells empty instead of dividing by zero.
    if (v.pixel_count != 0) {
        real_cell(v.raw_summed / static_cast<double>(v.pixel_count));
        real_cell(a / v.pixel_count);
    } else {
        out += ",,";
    }
    // Without a loading factor, columns 9 and 10 stay empty. With one, column 10 is the adjusted
    // sum times the factor, for example 200 × 0.5 = 100.
    if (v.loading_factor) {
        real_cell(*v.loading_factor);
        real_cell(a * *v.loading_factor);
    } else {
        out += ",,";
    }
    cell();
    append_reals(out, v.internal_factors);
    const double internal_mean = mean_of(v.internal_factors);  // NaN for an empty list
    real_cell(internal_mean);
    cell();
    // Column 13 is the adjusted sum times the mean internal factor, left empty when the factor
    // list is empty. For example, a = 200 with factors 0.01 and 0.005 gives a mean of 0.0075 and a
    // cell of 1.5.
    if (!v.internal_factors.empty()) append_real_csv(out, a * internal_mean);
    cell();
    append_reals(out, v.loading_adjusted_internal_factors);
    const double adjusted_mean = mean_of(v.loading_adjusted_internal_factors);
    real_cell(adjusted_mean);
    cell();
    // Column 16 needs both the adjusted factor list and the loading factor. With a = 200, adjusted
    // factors 0.02 and 0.01 (mean 0.015) and a factor of 0.5, it is 200 × 0.015 × 0.5 = 1.5.
    if (!v.loading_adjusted_internal_factors.empty() && v.loading_factor) {
        append_real_csv(out, a * adjusted_mean * *v.loading_factor);
    }
}

void append_lane(std::string& out, std::size_t position, const Lane& lane) {
    // Called only for lanes whose ROI is set, so this dereference holds.
    const Region& roi = *lane.roi;
    // IDs are 1-based, so the first lane is written as 1.
    append_uint(out, position + 1);
    out += ',';
    append_uint(out, lane.background_threshold);
    out += ',';
    // A ROI that has not been measured still writes 0 for background and pixel count, but leaves
    // every measured column empty.
    if (roi.intensity) {
        append_uint(out, roi.intensity->background);
        out += ',';
        append_uint(out, roi.intensity->pixel_count);
        append_measured(out, *roi.intensity);
    } else {
        out += "0,0,,,,,,,,,,,,";  // columns 3 and 4 are 0, columns 5 to 16 empty
    }
    // Column 17 keeps x, y, width and height in one cell separated by blanks, and the newline ends
    // the row.
    fmt::format_to(std::back_inserter(out), ",{} {} {} {},{}\n", roi.x, roi.y, roi.width, roi.height,
                   method_id(lane.settings.background_detection_method));
}

}  // namespace

// Builds the whole table in memory: a row of column names, a row of quoted descriptions, then one
// row per lane that has a ROI, each row ended by a newline.
std::string ImageData::to_audit_csv() const {
    std::string out;
    for (const Column& column : kColumns) {
        // Compares the element's address with the array's first element, so a comma precedes every
        // column but the first.
        if (&column != kColumns) out += ',';
        out += column.name;
    }
    out += '\n';
    for (const Column& column : kColumns) {
        if (&column != kColumns) out += ',';
        append_description(out, column);
    }
    out += '\n';
    // A lane without a ROI gives no line but still counts for the lane IDs.
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        if (lanes[k].roi) append_lane(out, k, lanes[k]);
    }
    return out;
}

}  // namespace kst
