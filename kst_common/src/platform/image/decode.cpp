#include "platform/image/decode.h"

namespace kst {

std::expected<DecodedImage, DecodeError> decode_image_file(const std::filesystem::path& path) {
    return std::unexpected(DecodeError{"no decoder for " + path.string()});
}

}  // namespace kst
