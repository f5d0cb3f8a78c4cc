#include "models/image_data.h"

#include "models/hash_feed.h"

namespace kst {

void hash(const ImageData& image, SipHasher13& hasher) {
    hash_feed::text(hasher, image.name);
    hash_feed::path(hasher, image.rel_path);
    hash_feed::presence(hasher, image.associated_control_image.has_value());
    if (image.associated_control_image) hash(*image.associated_control_image, hasher);
    hash_feed::boolean(hasher, image.settings.invert);
    hash(image.lanes, hasher);
}

}  // namespace kst
