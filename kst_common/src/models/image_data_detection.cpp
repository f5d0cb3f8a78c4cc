#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "image_processing/band_detection_model.h"
#include "image_processing/contour_utils.h"
#include "models/image_data.h"
#include "platform/image/otsu.h"
#include "platform/image/threshold.h"
#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kLogTarget = "kst_common::models::image_data";
constexpr RetainOptions kRetainOptions{
    .max_width_factor = 1.5F, .remove_contained = true, .merge_lanes = true, .remove_wide = true};

std::uint32_t add_saturating(std::uint32_t a, std::uint32_t b) {
    return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

// Threshold path: the grey copy cut at its Otsu level.
std::vector<Contour> find_bands_by_threshold(const GrayImage& gray) {
    return ImageProcessor::extract_bands_from_binary(threshold_binary(gray, otsu_level(gray)));
}

// The outlines of the last network run, with the grey copy and the session
// they came from. Drawing a second reference on the same picture reuses them
// instead of running the network again; a new grey copy (another image, or
// the invert switch, which builds a new one) or another session runs it
// anew. The weak pointer keeps the grey buffer's identity without keeping
// its pixels. Touched only while the model slot's lock is held.
struct LastNetworkRun {
    std::weak_ptr<const GrayBytes> gray;
    std::uint64_t session_id = 0;
    std::vector<Contour> outlines;

    [[nodiscard]] bool made_from(const GrayImage& image, const onnx::Session& session) const {
        return session_id == session.id() && !gray.expired() && !gray.owner_before(image.pixels) &&
               !image.pixels.owner_before(gray);
    }
};

LastNetworkRun& last_network_run() {
    static LastNetworkRun run;
    return run;
}

std::vector<Contour> find_bands_with_network(const ImageProcessor& processor, onnx::Session& session) {
    LastNetworkRun& last = last_network_run();
    if (!last.made_from(processor.gray_image, session)) {
        last = LastNetworkRun{processor.gray_image.pixels, session.id(), processor.find_bands_ai(session)};
    }
    return last.outlines;
}

// The network path when the feature is on and the model slot can be taken
// without waiting and holds a session; the threshold path otherwise. An
// empty network result is final.
std::vector<Contour> find_bands(const ImageProcessor& processor) {
    if (settings::feature_enabled(Feature::AiBandDetection)) {
        if (auto lock = BAND_DETECTION_MODEL().try_lock()) {
            if (auto& session = **lock) return find_bands_with_network(processor, *session);
        }
    }
    return find_bands_by_threshold(processor.gray_image);
}

// The window an outline's top-left corner must lie in (all bounds exclusive):
// right of the reference, at least one reference width before the right
// edge, and its top within 1.5 reference heights of the reference's rows.
struct Window {
    std::uint32_t x_lo, x_hi, y_lo, y_hi;

    [[nodiscard]] bool contains(const ContourBounds& b) const {
        return x_lo < b.min_x && b.min_x < x_hi && y_lo < b.min_y && b.min_y < y_hi;
    }
};

Window position_window(const GrayImage& gray, const Region& ref) {
    const float margin_real = std::round(1.5F * static_cast<float>(ref.height));
    const std::uint32_t m = margin_real >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())
                                ? std::numeric_limits<std::uint32_t>::max()
                                : static_cast<std::uint32_t>(margin_real);
    const std::uint32_t x_hi = ref.width > gray.width ? 0 : gray.width - ref.width;
    return Window{
        .x_lo = std::min(x_hi, add_saturating(ref.x, ref.width)),
        .x_hi = x_hi,
        .y_lo = m > ref.y ? 0 : ref.y - m,
        .y_hi = std::min(gray.height, add_saturating(add_saturating(ref.y, ref.height), m)),
    };
}

Region region_of(const Contour& contour) {
    const ContourBounds b = contour_utils::contour_bounds(contour);
    Region r;
    r.x = b.min_x;
    r.y = b.min_y;
    r.width = b.max_x - b.min_x;
    r.height = b.max_y - b.min_y;
    return r;
}

}  // namespace

std::vector<Region> ImageData::roi_detection(const Region& reference) const {
    if (!processor) return {};
    std::vector<Contour> contours = find_bands(*processor);
    log::debug(kLogTarget, "Detected Contour Count: {}", contours.size());

    const Window window = position_window(processor->gray_image, reference);
    std::erase_if(contours, [&](const Contour& c) { return !window.contains(contour_utils::contour_bounds(c)); });
    log::debug(kLogTarget, "Local Count: {}", contours.size());

    std::ranges::stable_sort(contours, {}, [](const Contour& c) { return contour_utils::contour_bounds(c).min_x; });
    contours = contour_utils::retain_most_relevant_contours(std::move(contours), reference, kRetainOptions);
    log::debug(kLogTarget, "Relevant count: {}", contours.size());

    std::vector<Region> regions;
    regions.reserve(contours.size() + 1);
    regions.push_back(reference);
    for (const Contour& c : contours) regions.push_back(region_of(c));
    log::debug(kLogTarget, "Contours: {} Regions: {}", contours.size(), regions.size());

    const std::size_t before = regions.size();
    Region::interpolate(regions);
    log::debug(kLogTarget, "Interpolated count: {}", regions.size() - before);
    return regions;
}

}  // namespace kst
