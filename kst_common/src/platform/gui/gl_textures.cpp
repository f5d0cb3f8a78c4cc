#include "platform/gui/gl_textures.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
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

// Clears errors left by earlier calls (each call returns one flag), so that
// a check after an upload sees that upload's own.
void clear_gl_errors() {
    for (int flags = 0; flags < 8 && glGetError() != GL_NO_ERROR; ++flags) {
    }
}

// Whether OpenGL took the upload just made; a refusal is logged.
bool upload_taken(const GrayImage& picture) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return true;
    log::warn(kTarget, "OpenGL refused a texture of {}x{} pixels (error 0x{:X})", picture.width, picture.height, error);
    return false;
}

// A new texture that shows its one red channel as grey, bound.
GLuint new_gray_texture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Red copied to green and blue, alpha opaque.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    return texture;
}

// The picture in a texture: written into `spare`, a texture of the
// picture's size, or into a new one when `spare` is 0. Gives 0 when OpenGL
// refuses it (out of memory); the refusal is logged.
GLuint upload_gray(const GrayImage& picture, GLuint spare) {
    clear_gl_errors();
    const GLuint texture = spare != 0 ? spare : new_gray_texture();
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows packed without padding
    const auto width = static_cast<GLsizei>(picture.width);
    const auto height = static_cast<GLsizei>(picture.height);
    if (spare != 0) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, picture.bytes().data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, picture.bytes().data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (upload_taken(picture)) return texture;
    glDeleteTextures(1, &texture);
    return 0;
}

}  // namespace

GlTextures::~GlTextures() {
    for (const Entry& entry : entries_) glDeleteTextures(1, &entry.picture.texture);
    glDeleteTextures(1, &spare_.texture);
}

GlTextures::Picture GlTextures::upload(const GrayImage& image) {
    const GrayImage picture = fitting_picture(image);
    const bool spare_fits = spare_.width == picture.width && spare_.height == picture.height;
    const GLuint spare = spare_fits ? std::exchange(spare_, Picture{}).texture : 0;
    return Picture{upload_gray(picture, spare), picture.width, picture.height};
}

void GlTextures::keep_spare(const Picture& unused) {
    if (unused.texture == 0) return;
    glDeleteTextures(1, &spare_.texture);  // 0 is ignored
    spare_ = unused;
}

ImTextureID GlTextures::gray_texture(const GrayImage& image) {
    if (!image.pixels || image.width == 0 || image.height == 0) return nullptr;
    auto found = std::ranges::find_if(entries_, [&image](const Entry& entry) { return entry.pixels == image.pixels; });
    if (found == entries_.end()) {
        // A refused upload is kept as texture 0, so that it is neither
        // tried nor logged again while the same pixels are shown.
        found = entries_.insert(entries_.end(), Entry{image.pixels, upload(image), false});
    }
    found->used = true;
    return found->picture.texture == 0 ? nullptr : as_texture_id(found->picture.texture);
}

void GlTextures::end_frame() {
    std::erase_if(entries_, [this](Entry& entry) {
        if (entry.used) {
            entry.used = false;
            return false;
        }
        keep_spare(entry.picture);
        return true;
    });
}

}  // namespace kst::gui
