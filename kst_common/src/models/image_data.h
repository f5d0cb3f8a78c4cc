#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_processing/image_processor.h"
#include "models/lane.h"
#include "models/settings.h"
#include "platform/io_error.h"
#include "platform/optional_box.h"
#include "platform/siphash.h"

namespace kst {

// Where decoding an image's pixels stands.
enum class ImageLoadState : std::uint8_t { NotTried = 0, Loading = 1, Loaded = 2, Failed = 3 };

// The published reference on normalisation for relative protein quantitation
// in western blots that the audit table's loading-control columns refer the
// reader to: Degasperi A. et al., "Evaluating strategies to normalise
// biological replicates of Western blot data", PLoS ONE 9(1): e87293 (2014),
// peer-reviewed and open to every reader, by its DOI address, which stays
// valid when the publisher's pages move.
inline constexpr std::string_view kNormalizationNoteAddress = "https://doi.org/10.1371/journal.pone.0087293";

// Why an image record could not be made: the I/O error behind it.
struct ImageError {
    IoError io;

    [[nodiscard]] std::string text() const { return io.text(); }
};

// One image of the workspace: five stored fields, then five run-time fields
// that are neither stored nor hashed. The decoded pixels (`processor`, with
// `load_state`) are a cache of the file, not part of the image's state:
// equality leaves them out, and the copies the program keeps (undo points,
// save snapshots, loading-control copies) hold none, so only the images on
// screen hold pixels.
struct ImageData {
    std::string name = "Unnamed";
    std::filesystem::path rel_path;  // relative to the workspace; identifies the image
    // A full separate copy of the loading-control image, refreshed by
    // matching rel_path; never a reference into the experiment's list.
    OptionalBox<ImageData> associated_control_image;
    ImageSettings settings;
    std::vector<Lane> lanes;

    std::optional<std::filesystem::path> base_path;  // the workspace folder, set by the scan
    std::optional<ImageProcessor> processor;          // the decoded pixels, while decoded
    ImageLoadState load_state = ImageLoadState::NotTried;
    bool odd_width_toggle = false;   // side of the odd pixel at the next width change
    bool odd_height_toggle = false;  // the same for height changes

    // Decodes base_path / rel_path once, when load_state is NotTried; ends
    // in Loaded or Failed (with an alert). See image_data_load.cpp.
    void try_load_image();

    // Adds a ROI as a lane: re-centred to the reference ROI's size, checked
    // against the image, inserted by x. See image_data_roi.cpp.
    void add_region(Region region);
    void add_regions(std::vector<Region> regions);
    // One insertion step by x of the ROI at `position`.
    static std::vector<Region> sort_roi(std::vector<Region> rois, std::size_t position);
    // Give every lane ROI the width (height), clamped to the image.
    void update_roi_width(std::uint32_t width);
    void update_roi_height(std::uint32_t height);

    // Background thresholds, intensities and normalisation factors of every
    // lane from the decoded pixels. See image_data_intensity.cpp.
    void calc_intensities();

    // The audit table of the lanes' stored values. See image_data_audit.cpp.
    [[nodiscard]] std::string to_audit_csv() const;

    // The record of the image file base / rel: named after the file ("Unnamed"
    // when the name is not UTF-8), inverted, no lanes, not decoded. A missing
    // file (or dangling link) is logged, raises the image-not-found alert and
    // fails.
    static std::expected<ImageData, ImageError> create_from(const std::filesystem::path& base,
                                                            const std::filesystem::path& rel);

    // Stores a fresh copy of `control`, without its decoded pixels (nothing
    // reads a control copy's pixels), as the loading-control copy, or
    // removes the copy when `control` is null.
    void update_loading_control(const ImageData* control);

    // Drops the decoded pixels; the next try_load_image decodes the file
    // again.
    void release_pixels();

    // The bands of the other lanes around a reference ROI drawn on the
    // leftmost band: the reference first (unchanged), then one region per
    // lane to its right at about its height, then interpolated regions in
    // wide gaps, sorted by x. Uses the segmentation network when the feature
    // is on and the model is loaded and free, the Otsu threshold otherwise.
    // Empty without decoded pixels.
    [[nodiscard]] std::vector<Region> roi_detection(const Region& reference) const;

    // Every field but the decoded pixels and their load state: an image
    // equals its undo point whether it is decoded or not, and no pixels are
    // compared.
    friend bool operator==(const ImageData& a, const ImageData& b);
};

// Feeds name, rel_path, the control copy (recursively), invert and the lanes;
// the run-time fields are not fed, so decoding never changes the hash.
void hash(const ImageData& image, SipHasher13& hasher);

}  // namespace kst
