#include "platform/gui/gl_textures.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include <GL/gl.h>

#include "platform/image/area_average.h"
#include "platform/log/log.h"

namespace kst::gui {
namespace {

constexpr std::string_view kTarget = "kst_common::platform::gui";

ImTextureID as_texture_id(GLuint texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
}

// The picture a texture can hold: the image itself, or, when it is wider or
// taller than the largest texture, a copy reduced to fit by the exact area
// average. The image view draws the texture over the image's whole
// rectangle, so every image position still lands where the view maps it;
// ROIs, detection and measurement keep using the full-resolution image.
GrayImage fitting_picture(const GrayImage& image) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const auto limit = static_cast<std::uint32_t>(std::max(largest, 1));
    if (image.width <= limit && image.height <= limit) return image;
    GrayImage reduced = area_average(image, limit, limit);
    log::info(kTarget, "Image of {}x{} pixels exceeds the largest texture ({} pixels); showing it reduced to {}x{}",
              image.width, image.height, largest, reduced.width, reduced.height);
    return reduced;
}

// A texture of the picture, or 0 when OpenGL refuses it (out of memory);
// the refusal is logged.
GLuint upload_gray(const GrayImage& picture) {
    // Clears errors left by earlier calls (each call returns one flag), so
    // that the check below sees this upload's own.
    for (int flags = 0; flags < 8 && glGetError() != GL_NO_ERROR; ++flags) {
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // One channel shown as grey: red copied to green and blue, alpha opaque.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(picture.width), static_cast<GLsizei>(picture.height), 0,
                 GL_RED, GL_UNSIGNED_BYTE, picture.bytes().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        log::warn(kTarget, "OpenGL refused a texture of {}x{} pixels (error 0x{:X})", picture.width, picture.height,
                  error);
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

}  // namespace

GlTextures::~GlTextures() {
    for (const Entry& entry : entries_) glDeleteTextures(1, &entry.texture);
}

ImTextureID GlTextures::gray_texture(const GrayImage& image) {
    if (!image.pixels || image.width == 0 || image.height == 0) return nullptr;
    auto found = std::ranges::find_if(entries_, [&image](const Entry& entry) { return entry.pixels == image.pixels; });
    if (found == entries_.end()) {
        // A refused upload is kept as texture 0, so that it is neither
        // tried nor logged again while the same pixels are shown.
        found = entries_.insert(entries_.end(), Entry{image.pixels, upload_gray(fitting_picture(image)), false});
    }
    found->used = true;
    return found->texture == 0 ? nullptr : as_texture_id(found->texture);
}

void GlTextures::end_frame() {
    std::erase_if(entries_, [](Entry& entry) {
        if (entry.used) {
            entry.used = false;
            return false;
        }
        glDeleteTextures(1, &entry.texture);
        return true;
    });
}

}  // namespace kst::gui
