/*
 * Checks the audit CSV that ImageData::to_audit_csv produces: a fixed header, a description line
 * of 18 quoted texts that is the same for every image, then one data line per lane that has an
 * ROI. lines_of splits the output at line breaks and quoted_fields splits the description line, so
 * tests can compare single lines and fields. measured builds a lane whose ROI already carries an
 * intensity, a threshold and a detection method.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/image_data.h"
#include "support/decoded_images.h"

namespace kst {
namespace {

using test::lane_with;
using test::roi;

// Eighteen column names, one for each quoted description.
constexpr std::string_view kHeader =
    "Lane ID,Background Threshold,Total Background Subtracted,Pixel Count,Raw Sum Intensity,Adjusted Sum "
    "Intensity,Raw Mean Intensity,Adjusted Mean Intensity,Loading Control Factor,Loading Control Normalized "
    "Intensity,Internal Control Factors,Internal Control Combined Factor,Internal Control Normalized "
    "Intensity,Loading Control Adjusted Internal Control Factors,Loading Control Adjusted Internal Control "
    "Combined Factor,Normalized Intensity,ROI (x y width height),Background Detection Method\n";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last line break would be dropped by this loop, so the check below makes sure
    // the output ends with one.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in a line break";
    return lines;
}

// The quoted fields of the description line.
std::vector<std::string> quoted_fields(const std::string& line) {
    // Expects each field to open and close with a quote, with no quote inside it, and fields to be
    // joined by single commas.
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        EXPECT_EQ(line[at], '"');
        const std::size_t close = line.find('"', at + 1);
        fields.push_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
        if (at < line.size()) {
            EXPECT_EQ(line[at++], ',');
        }
    }
    return fields;
}

Lane measured(Region region, Intensity intensity, std::uint32_t threshold,
              BackgroundDetectionMethod method = BackgroundDetectionMethod::MedianPixelsAroundROITopAndBottom) {
    // The intensity is set on the region copy before lane_with builds the lane from it, so the
    // lane's ROI carries it.
    region.intensity = std::move(intensity);
    Lane lane = lane_with(region);
    lane.background_threshold = threshold;
    lane.settings.background_detection_method = method;
    return lane;
}

TEST(AuditCsv, HeaderAndDescriptionLinesAloneForAnImageWithoutLanes) {
    const ImageData image;
    const std::vector<std::string> lines = lines_of(image.to_audit_csv());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + "\n", kHeader);
    const std::vector<std::string> descriptions = quoted_fields(lines[1]);
    ASSERT_EQ(descriptions.size(), 18u);
    EXPECT_EQ(descriptions[0], "Lane identifier");
    // The trailing space belongs to the description text.
    EXPECT_EQ(descriptions[3], "Total number of pixels contained in the ROI. ");
    // The loading factor comes from the control lanes' raw sums, and the
    // description says so.
    EXPECT_EQ(descriptions[8],
              "The loading control factor calculated as the INVERSE of what is documented here from the raw "
              "summed intensity: " +
                  std::string(kNormalizationNoteAddress) + " ");
    EXPECT_TRUE(descriptions[9].ends_with("as documented here: " + std::string(kNormalizationNoteAddress) + " "));
    EXPECT_TRUE(descriptions[2].ends_with("formula: value=SUM(MAX(pixel_intensity - background_threshold, 0)"));
}

TEST(AuditCsv, DescriptionLineIsTheSameForEveryImage) {
    ImageData other;
    other.name = "other.tif";
    other.lanes.push_back(measured(roi(1, 2, 3, 4), Intensity{5, 1, 12, 2.0, {}, {}}, 4));
    EXPECT_EQ(lines_of(other.to_audit_csv())[1], lines_of(ImageData{}.to_audit_csv())[1]);
}

TEST(AuditCsv, DataLines) {
    struct Case {
        const char* what;
        Lane lane;
        std::string line;
    };
    Lane unmeasured = lane_with(roi(5, 6, 7, 8));
    unmeasured.background_threshold = 3;
    unmeasured.settings.background_detection_method = BackgroundDetectionMethod::AutoOtsuImage;
    // In the first case the adjusted sum is 1000 - 200 = 800, the means divide by the 100 pixels
    // (10 and 8), and the loading-normalized value is 800 x 2 = 1600. Empty factor lists leave
    // their cells empty and their combined factors NaN.
    const Case cases[] = {
        {"loading factor without control lanes",
         measured(roi(10, 20, 10, 10), Intensity{1000, 200, 100, 2.0, {}, {}}, 2),
         "1,2,200,100,1000,800,10,8,2,1600,,NaN,,,NaN,,10 20 10 10,median_ROI_top_bottom"},
        {"internal and loading-adjusted factors",
         measured(roi(0, 0, 4, 4), Intensity{100, 0, 16, 2.0, {0.01, 0.0025}, {0.005, 0.0025}}, 0,
                  BackgroundDetectionMethod::None),
         "1,0,0,16,100,100,6.25,6.25,2,200,0.01 0.0025,0.00625,0.625,0.005 0.0025,0.00375,0.75,0 0 4 4,none"},
        {"loading-adjusted list without loading factor",
         measured(roi(0, 0, 1, 1), Intensity{8, 0, 0, std::nullopt, {0.5}, {0.25}}, 0),
         "1,0,0,0,8,8,,,,,0.5,0.5,4,0.25,0.25,,0 0 1 1,median_ROI_top_bottom"},
        {"ROI without intensity", unmeasured, "1,3,0,0,,,,,,,,,,,,,5 6 7 8,auto_otsu"},
    };
    // In the second case each combined factor is the mean of its list: (0.01 + 0.0025) / 2 =
    // 0.00625 and (0.005 + 0.0025) / 2 = 0.00375. These give 100 x 0.00625 = 0.625 and 200 x
    // 0.00375 = 0.75. The third case has no pixel count and no loading factor, so the means and
    // the final normalized intensity stay empty.
    for (const Case& c : cases) {
        ImageData image;
        image.lanes.push_back(c.lane);
        const std::vector<std::string> lines = lines_of(image.to_audit_csv());
        // One header line, one description line and the single lane's line. An ROI without
        // intensity still writes its threshold and a zero background and pixel count.
        ASSERT_EQ(lines.size(), 3u) << c.what;
        EXPECT_EQ(lines[2], c.line) << c.what;
    }
}

// The middle lane has no ROI, so it writes no line. The third lane still gets ID 3, because IDs
// follow lane position rather than the count of lines written.
TEST(AuditCsv, LanesWithoutRoiGiveNoLineButCountForTheLaneId) {
    ImageData image;
    image.lanes.push_back(measured(roi(0, 0, 1, 1), Intensity{1, 0, 1, std::nullopt, {}, {}}, 0));
    image.lanes.push_back(Lane{});
    image.lanes.push_back(measured(roi(9, 0, 1, 1), Intensity{1, 0, 1, std::nullopt, {}, {}}, 0));
    const std::vector<std::string> lines = lines_of(image.to_audit_csv());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[2].starts_with("1,"));
    EXPECT_TRUE(lines[3].starts_with("3,"));
}

}  // namespace
}  // namespace kst
