/*
 * Checks truth_pixels by running its picture through the threshold path and comparing the bounds
 * of the outlines it returns. Also checks match under both keys, on boxes built around a 40 x 10
 * true box, covering ties and rejected pairs.
 */
#include "scoring.h"

#include <gtest/gtest.h>

#include "image_processing/contour_utils.h"
#include "image_processing/image_processor.h"
#include "platform/image/gray_image.h"

namespace kst::eval {
namespace {

// The outlines the threshold path finds in the picture of the true boxes.
std::vector<Box> outlines_of(std::uint32_t w, std::uint32_t h, const std::vector<Box>& boxes) {
    const GrayImage picture = GrayImage::make(w, h, truth_pixels(w, h, boxes));
    std::vector<Box> found;
    for (const Contour& c : ImageProcessor::extract_bands_from_binary(picture)) {
        const auto b = contour_utils::contour_bounds(c);
        found.push_back({b.min_x, b.min_y, b.max_x, b.max_y});
    }
    // Sorted by left edge so the found outlines line up with each case's expected list, which is
    // written left to right.
    std::ranges::sort(found, {}, &Box::x0);
    return found;
}

TEST(TruthPixels, KeepsBoxesThatTouchApartAndDrawsLoneBoxesWhole) {
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        std::vector<Box> outlines;
    };
    // Side by side, column 29 touches column 30, so both columns are cleared and the outlines end
    // at 28 and start at 31. Corner to corner, only (29,14) and (30,15) are cleared, which leaves
    // both bounding boxes whole.
    const std::vector<Case> cases = {
        {"lone box", {{10, 5, 29, 14}}, {{10, 5, 29, 14}}},
        {"side by side, touching", {{10, 5, 29, 14}, {30, 5, 49, 14}}, {{10, 5, 28, 14}, {31, 5, 49, 14}}},
        {"overlapping by two columns", {{10, 5, 29, 14}, {28, 6, 47, 15}}, {{10, 5, 26, 14}, {31, 6, 47, 15}}},
        {"one column apart, drawn whole", {{10, 5, 29, 14}, {31, 5, 49, 14}}, {{10, 5, 29, 14}, {31, 5, 49, 14}}},
        {"corner to corner, only the corners cleared", {{10, 5, 29, 14}, {30, 15, 49, 18}}, {{10, 5, 29, 14}, {30, 15, 49, 18}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Box> found = outlines_of(60, 20, c.boxes);
        ASSERT_EQ(found.size(), c.outlines.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].x0, c.outlines[i].x0);
            EXPECT_EQ(found[i].y0, c.outlines[i].y0);
            EXPECT_EQ(found[i].x1, c.outlines[i].x1);
            EXPECT_EQ(found[i].y1, c.outlines[i].y1);
        }
    }
}

TEST(TruthPixels, ClipsBoxesToThePicture) {
    // The first box clips to (0,0)-(1,0) and the second to the single pixel (3,2), at index 2*4+3
    // = 11.
    const std::vector<std::uint8_t> px = truth_pixels(4, 3, {{-2, -1, 1, 0}, {3, 2, 9, 9}});
    EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}));
}

TEST(Match, CountsEachBoxOnceUnderBothRules) {
    const Box truth{100, 50, 139, 59};  // 40 x 10
    struct Case {
        const char* name;
        std::vector<Box> found;
        std::size_t by_iou, by_centre;
    };
    // Against the 400-pixel truth, half as wide gives 200/400 = 0.5 and passes, while a third as
    // wide gives 130/400 and fails. With the centre on the right edge, x = 139 is inside the truth
    // but the IoU is only 100/490.
    const std::vector<Case> cases = {
        {"the same box", {truth}, 1, 1},
        {"half as wide, centre inside", {{110, 50, 129, 59}}, 1, 1},
        {"a third as wide, centre inside", {{114, 50, 126, 59}}, 0, 1},
        {"twice as high, centre inside", {{100, 45, 139, 64}}, 1, 1},
        {"three times as high, centre inside", {{100, 40, 139, 69}}, 0, 1},
        {"centre on the right edge", {{130, 50, 148, 59}}, 0, 1},
        {"centre just beyond the right edge", {{131, 50, 148, 59}}, 0, 0},
        {"two halves of one box", {{100, 50, 119, 59}, {120, 50, 139, 59}}, 1, 1},
        {"nothing found", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two halves each reach IoU 0.5 and both lie 10 from the centre, yet the single true box
        // is used once, so both rules count 1.
        EXPECT_EQ(match(c.found, {truth}, iou_key), c.by_iou);
        EXPECT_EQ(match(c.found, {truth}, centre_key), c.by_centre);
    }
}

TEST(Match, TakesTheBestPairsFirst) {
    // The middle box could match either true box; taken best first, it goes
    // to the one it fits best and the other found box gets the second.
    const std::vector<Box> truth = {{0, 0, 19, 9}, {20, 0, 39, 9}};
    // Each found box sits two columns right of one true box: its IoU is 180/220 with that box and
    // 20/380 with the other, and its centre is 2 from its own box's centre.
    const std::vector<Box> found = {{2, 0, 21, 9}, {22, 0, 41, 9}};
    EXPECT_EQ(match(found, truth, iou_key), 2u);
    EXPECT_EQ(match(found, truth, centre_key), 2u);
}

}  // namespace
}  // namespace kst::eval
