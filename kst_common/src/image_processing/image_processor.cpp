/*
 * Holds a decoded image with its grey copy and finds band outlines in it. The network path scales
 * the grey copy into the network's input, runs the session, turns the output into a mask at the
 * scaled size, scales that back to the image's size and thresholds it. The binary result then goes
 * through component labelling, where the runs of each large enough component feed one hull builder
 * whose vertices become that band's outline.
 */
#include "image_processing/image_processor.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "image_processing/band_network_io.h"
#include "image_processing/contour_utils.h"
#include "platform/image/connected_components.h"
#include "platform/image/gray_conversion.h"
#include "platform/image/resize.h"
#include "platform/image/threshold.h"

namespace kst {

ImageProcessor::ImageProcessor(DecodedImage decoded, bool invert)
    : image(std::move(decoded)), gray_image(to_gray8(image, invert)) {}

// Starts from the decoded image, not the current grey copy, so inversions never stack.
void ImageProcessor::update_invert_state(bool invert) { gray_image = to_gray8(image, invert); }

namespace {

// Groups smaller than this many pixels are specks, not bands.
constexpr std::uint64_t kMinBandPixels = 6;

// The pixel count of every component.
std::vector<std::uint64_t> component_sizes(const ConnectedComponents& components) {
    std::vector<std::uint64_t> sizes(components.component_count, 0);
    // A run covers x_first through x_last inclusive: 3..7 adds 5 pixels.
    for (const ComponentRun& r : components.runs) sizes[r.component] += std::uint64_t{r.x_last} - r.x_first + 1;
    return sizes;
}

}  // namespace

std::vector<Contour> ImageProcessor::extract_bands_from_binary(const GrayImage& binary) {
    const ConnectedComponents components = label_connected_components(binary);
    const std::vector<std::uint64_t> sizes = component_sizes(components);

    // The hull of a group of pixels is the hull of its runs' end points; the
    // runs come in raster order, as the hull builders take them.
    constexpr std::uint32_t kSpeck = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> band_of(components.component_count, kSpeck);
    std::uint32_t band_count = 0;
    for (std::uint32_t c = 0; c < components.component_count; ++c) {
        // Bands get consecutive numbers, so the builders hold only bands; specks keep kSpeck and
        // their runs are skipped.
        if (sizes[c] >= kMinBandPixels) band_of[c] = band_count++;
    }
    std::vector<HullBuilder> hulls(band_count);
    for (const ComponentRun& r : components.runs) {
        const std::uint32_t band = band_of[r.component];
        if (band == kSpeck) continue;
        // A run's inner pixels lie on the line between its ends, so two points per run suffice.
        hulls[band].add(PixelPoint{r.x_first, r.y});
        hulls[band].add(PixelPoint{r.x_last, r.y});
    }

    std::vector<Contour> bands;
    bands.reserve(band_count);
    for (const HullBuilder& hull : hulls) bands.push_back(Contour{hull.vertices(), std::nullopt, BorderKind::Outer});
    return bands;
}

std::vector<Contour> ImageProcessor::find_bands_ai(onnx::Session& session) const {
    constexpr std::uint8_t kMaskLevel = 128;
    const band_network::Size size = band_network::scaled_size(gray_image.width, gray_image.height);
    std::vector<float> input = band_network::input_tensor(resize_lanczos3(gray_image, size.width, size.height));
    const auto output = session.run_first_output(input, band_network::kInputShape);
    if (!output) return {};
    const auto mask = band_network::band_mask(output->floats(), output->dims(), size);
    if (!mask) return {};
    // A 2048 x 1024 image gets a 1024 x 512 mask, scaled back to 2048 x 1024 before thresholding
    // at kMaskLevel.
    return extract_bands_from_binary(threshold_binary(resize_lanczos3(*mask, gray_image.width, gray_image.height), kMaskLevel));
}

}  // namespace kst
