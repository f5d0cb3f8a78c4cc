/*
 * Grows a lane one outline at a time; with input sorted by smallest x, only the lane's right end
 * needs testing.
 */
#include "image_processing/cluster_x.h"

#include <algorithm>
#include <utility>

#include "image_processing/contour_utils.h"

namespace kst {

std::expected<void, Contour> ClusterX::add(Contour contour) {
    const ContourBounds b = contour_utils::contour_bounds(contour);
    if (contours.empty()) {
        min_x = b.min_x;
        max_x = b.max_x;
    } else if (max_x < b.min_x) {
        return std::unexpected(std::move(contour));
    } else {
        min_x = std::min(min_x, b.min_x);
        max_x = std::max(max_x, b.max_x);
    }
    contours.push_back(std::move(contour));
    return {};
}

}  // namespace kst
