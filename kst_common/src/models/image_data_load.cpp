// Decoding an image's file into its decoded-image record.
#include <filesystem>
#include <system_error>

#include "models/alert.h"
#include "models/image_data.h"
#include "platform/image/decode.h"
#include "platform/log/log.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::models::image_data";

}  // namespace

void ImageData::try_load_image() {
    // A loaded image is not decoded again, and a failed one is not retried
    // until the state is reset to NotTried.
    if (load_state != ImageLoadState::NotTried) return;
    load_state = ImageLoadState::Loading;

    const auto fail = [this](AlertCode code) {
        alert::add_alert_from_code(code);
        load_state = ImageLoadState::Failed;
    };
    if (!base_path) {
        log::error(kTarget, "Base path is not set for ImageData. Cannot load image.");
        fail(AlertCode::ImageNotFound);
        return;
    }
    const std::filesystem::path full_path = *base_path / rel_path;
    std::error_code error;
    const auto status = std::filesystem::status(full_path, error);  // follows links
    if (error || !std::filesystem::exists(status)) {
        log::error(kTarget, "Image path does not exist: {}", full_path.string());
        fail(AlertCode::ImageNotFound);
        return;
    }
    auto decoded = decode_image_file(full_path);
    if (!decoded) {
        log::error(kTarget, "Failed to load image from path: {}", full_path.string());
        // Over the size limit, cut off, damaged or of another kind: the
        // line above reads the same for all of them.
        log::error(kTarget, "Reason: {}", decoded.error().message);
        fail(AlertCode::ImageUnreadable);
        return;
    }
    processor.reset();  // release the old pixels before the new grey copy is made
    processor.emplace(std::move(*decoded), settings.invert);
    load_state = ImageLoadState::Loaded;
}

}  // namespace kst
