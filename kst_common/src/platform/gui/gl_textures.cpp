#include "platform/gui/gl_textures.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <GL/gl.h>

#include "platform/log/log.h"

namespace kst::gui {
namespace {

ImTextureID as_texture_id(GLuint texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
}

GLuint upload_gray(const GrayImage& image) {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (std::cmp_greater(image.width, max_size) || std::cmp_greater(image.height, max_size)) {
        log::warn("kst_common::platform::gui", "Image of {}x{} pixels exceeds the largest texture ({} pixels)",
                  image.width, image.height, max_size);
        return 0;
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
                 GL_RED, GL_UNSIGNED_BYTE, image.bytes().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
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
        const GLuint texture = upload_gray(image);
        if (texture == 0) return nullptr;
        found = entries_.insert(entries_.end(), Entry{image.pixels, texture, false});
    }
    found->used = true;
    return as_texture_id(found->texture);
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
