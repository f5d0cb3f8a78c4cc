// Adding ROIs as lanes and resizing them.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "models/image_data.h"
#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::models::image_data";

// Moves a ROI edge coordinate so that the ROI keeps its centre when its
// length changes from `length` to `reference`; never below 0.
std::uint64_t recentre(std::uint64_t start, std::uint64_t length, std::uint64_t reference) {
    if (length > reference) return start + (length - reference) / 2;
    const std::uint64_t shift = (reference - length) / 2;
    return start > shift ? start - shift : 0;
}

// Resizes one axis of a ROI (x and width, or y and height) to `target`
// inside an image of `image_len`. The odd pixel of an odd change goes to the
// near side (left or top) when `odd_to_near` is set, else to the far side.
// Growing stops at the image edges and continues on the other side.
void resize_axis(std::uint32_t& start, std::uint32_t& length, std::uint32_t target, std::uint32_t image_len,
                 bool odd_to_near) {
    // 64-bit signed arithmetic: the same results as 32-bit for coordinates
    // below 2^31, and no overflow above.
    const std::int64_t pos = start;
    const std::int64_t len = length;
    const std::int64_t d = std::int64_t{target} - len;
    const std::int64_t half = d / 2;  // truncates towards zero
    const std::int64_t odd = d - 2 * half;
    std::int64_t near = odd_to_near ? half + odd : half;
    std::int64_t far = odd_to_near ? half : half + odd;
    if (d >= 0) {
        const std::int64_t room_far = std::int64_t{image_len} - len - pos;
        if (pos < near) {
            near = pos;
            far = d - pos;
        } else if (room_far < far) {
            far = room_far;
            near = d - far;
        }
    }
    start = static_cast<std::uint32_t>(pos - near);
    length = static_cast<std::uint32_t>(len + near + far);
}

// Resizes one axis of every lane ROI to `requested`, clamped to the image,
// then flips that axis's odd-pixel toggle once: all ROIs of one call put the
// odd pixel on the same side, the next call on the other.
void resize_rois(std::vector<Lane>& lanes, std::uint32_t Region::*start, std::uint32_t Region::*length,
                 std::uint32_t requested, std::uint32_t image_len, bool& odd_to_near) {
    const std::uint32_t target = std::min(image_len, requested);
    for (Lane& lane : lanes) {
        if (lane.roi) resize_axis((*lane.roi).*start, (*lane.roi).*length, target, image_len, odd_to_near);
    }
    odd_to_near = !odd_to_near;
}

}  // namespace

void ImageData::add_region(Region region) {
    if (!processor) {
        log::warn(kTarget, "Image dimensions are not set. Dropping region.");
        return;
    }
    std::vector<Region> rois;
    rois.reserve(lanes.size() + 1);
    for (const Lane& lane : lanes) {
        if (lane.roi) rois.push_back(*lane.roi);
    }
    // Every ROI after the first takes the first one's size, about its own centre.
    std::uint64_t x = region.x;
    std::uint64_t y = region.y;
    if (!rois.empty()) {
        const Region& reference = rois.front();
        x = recentre(region.x, region.width, reference.width);
        y = recentre(region.y, region.height, reference.height);
        region.width = reference.width;
        region.height = reference.height;
    }
    const GrayImage& gray = processor->gray_image;
    // 64-bit sums, so that a huge coordinate cannot wrap into the image.
    if (x + region.width > gray.width || y + region.height > gray.height) {
        region.x = static_cast<std::uint32_t>(x);
        region.y = static_cast<std::uint32_t>(y);
        log::warn(kTarget, "ROI is out of bounds. ROI: {} Image Dimension: ({}, {})", region, gray.width, gray.height);
        return;
    }
    region.x = static_cast<std::uint32_t>(x);
    region.y = static_cast<std::uint32_t>(y);
    rois.push_back(std::move(region));
    const std::size_t last = rois.size() - 1;
    rois = sort_roi(std::move(rois), last);

    // Settings, control flag and threshold belong to the lane position; the
    // ROIs fill the lanes from 0 without gaps.
    if (lanes.size() < rois.size()) lanes.resize(rois.size());
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        if (k < rois.size()) {
            lanes[k].roi = std::move(rois[k]);
        } else {
            lanes[k].roi.reset();
        }
    }
}

void ImageData::add_regions(std::vector<Region> regions) {
    for (Region& region : regions) add_region(std::move(region));
}

std::vector<Region> ImageData::sort_roi(std::vector<Region> rois, std::size_t position) {
    if (position >= rois.size()) return rois;
    const std::uint32_t moved_x = rois[position].x;
    std::size_t at = position;
    while (at > 0 && rois[at - 1].x > moved_x) {
        std::swap(rois[at - 1], rois[at]);
        --at;
    }
    // Equal x never swaps, so a ROI added with the x of another stays behind it.
    for (std::size_t j = at + 1; j < rois.size() && rois[j].x < moved_x; ++j) std::swap(rois[j - 1], rois[j]);
    return rois;
}

void ImageData::update_roi_width(std::uint32_t width) {
    log::debug(kTarget, "Updating ROI width to {}", width);
    if (lanes.empty() || !processor) return;
    resize_rois(lanes, &Region::x, &Region::width, width, processor->gray_image.width, odd_width_toggle);
}

void ImageData::update_roi_height(std::uint32_t height) {
    log::debug(kTarget, "Updating ROI height to {}", height);
    if (lanes.empty() || !processor) return;
    resize_rois(lanes, &Region::y, &Region::height, height, processor->gray_image.height, odd_height_toggle);
}

}  // namespace kst
