#include "models/image_data.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <sys/stat.h>

#include "models/alert.h"
#include "models/hash_feed.h"
#include "platform/log/log.h"
#include "platform/text_escape.h"

namespace kst {

void hash(const ImageData& image, SipHasher13& hasher) {
    hash_feed::text(hasher, image.name);
    hash_feed::path(hasher, image.rel_path);
    hash_feed::presence(hasher, image.associated_control_image.has_value());
    if (image.associated_control_image) hash(*image.associated_control_image, hasher);
    hash_feed::boolean(hasher, image.settings.invert);
    hash(image.lanes, hasher);
}

bool operator==(const ImageData& a, const ImageData& b) {
    return a.name == b.name && a.rel_path == b.rel_path && a.associated_control_image == b.associated_control_image &&
           a.settings == b.settings && a.lanes == b.lanes && a.base_path == b.base_path &&
           a.odd_width_toggle == b.odd_width_toggle && a.odd_height_toggle == b.odd_height_toggle;
}

void ImageData::release_pixels() {
    processor.reset();
    load_state = ImageLoadState::NotTried;
}

std::expected<ImageData, ImageError> ImageData::create_from(const std::filesystem::path& base,
                                                            const std::filesystem::path& rel) {
    const std::string file_name = rel.filename().string();
    ImageData image;
    image.name = !file_name.empty() && is_valid_utf8(file_name) ? file_name : "Unnamed";

    const std::filesystem::path full = base / rel;
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) {
        const std::string message = fmt::format("Image path does not exist: {}", full.string());
        log::error("kst_common::models::image_data", "{}", message);
        alert::add_alert_from_code(AlertCode::ImageNotFound);
        return std::unexpected(ImageError{IoError{IoErrorKind::NotFound, message}});
    }
    image.rel_path = rel;
    image.base_path = base;
    return image;
}

namespace {

// Drops, inside a freshly stored control copy, the first nested copy that
// names an image already met on the way down (this image or a copy above
// it). Images that are each other's control (or their own) would otherwise
// nest one level deeper at every recalculation, until the file could no
// longer be written. The nested copies are never read for a calculation;
// chains without a repeat are kept whole.
void cut_repeated_control(const std::filesystem::path& owner, ImageData& copy) {
    std::vector<const std::filesystem::path*> seen{&owner, &copy.rel_path};
    for (ImageData* node = &copy; node->associated_control_image; node = &*node->associated_control_image) {
        const std::filesystem::path& next = node->associated_control_image->rel_path;
        if (std::ranges::any_of(seen, [&](const std::filesystem::path* p) { return *p == next; })) {
            node->associated_control_image.reset();
            return;
        }
        seen.push_back(&next);
    }
}

}  // namespace

void ImageData::update_loading_control(const ImageData* control) {
    if (control == nullptr) {
        associated_control_image.reset();
        return;
    }
    associated_control_image = *control;
    associated_control_image->release_pixels();
    cut_repeated_control(rel_path, *associated_control_image);
}

}  // namespace kst
