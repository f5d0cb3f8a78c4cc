#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "models/image_data.h"
#include "models/intensity.h"
#include "platform/io_error.h"

namespace kst {

// The experiment's images in scan order; images found later are appended.
struct Data {
    std::vector<ImageData> images;

    // The intensity table of one method: image names, then one line per lane
    // position. Recalculates every image first. See data_export.cpp.
    std::string export_intensities_to_csv(IntensityCalcMethod method);

    // Folders this deep below the workspace are not read.
    static constexpr std::size_t kMaxFolderDepth = 20;

    // Rescans the workspace into the image list: get_files_from_dir with the
    // workspace as root and folder, at depth 0.
    std::expected<void, IoError> update_from_dir(const std::filesystem::path& workspace);

    // Scans `folder` (at `depth` below `root`) recursively, following links
    // to folders, and appends the image files not yet in the list; images
    // already known get `root` as their base path. A folder that is already
    // on the path being scanned (a link back up) is refused like a folder
    // past the depth limit, and an image whose relative path is not UTF-8
    // is skipped with alert 56. Every problem is logged and the scan goes
    // on; afterwards it fails (kind other) if anything could not be read.
    std::expected<void, IoError> get_files_from_dir(const std::filesystem::path& root,
                                                    const std::filesystem::path& folder, std::size_t depth);

    // Gives every image whose loading-control copy has the rel_path of the
    // image at `index` (that image included) a fresh copy of it.
    void distribute_current_image_state(std::size_t index);

    // Refreshes the loading-control copy of the image at `index` from the
    // first image with the copy's rel_path, or removes it when there is none.
    void update_current_image_control(std::size_t index);

    friend bool operator==(const Data&, const Data&) = default;
};

}  // namespace kst
