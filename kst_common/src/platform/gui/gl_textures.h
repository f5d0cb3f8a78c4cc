#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/textures.h"

namespace kst::gui {

// Textures in the current OpenGL context. An image whose pixel buffer was
// uploaded in the previous frame reuses that texture (pixel buffers never
// change, a change makes a new buffer); textures not asked for in a frame
// are deleted when it ends, all but the last one, which the next picture of
// its size is written into (switching between images of one size then never
// has the driver allocate and first-touch a new store). An image wider or
// taller than the largest texture is uploaded as a reduced copy (computed
// and logged once per buffer); an upload OpenGL refuses is remembered the
// same way and gives no texture.
class GlTextures final : public Textures {
public:
    GlTextures() = default;
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;
    ~GlTextures() override;

    ImTextureID gray_texture(const GrayImage& image) override;
    void end_frame() override;

private:
    // A texture and the size of its picture.
    struct Picture {
        unsigned int texture = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    struct Entry {
        // Held so that the buffer cannot be freed and its address reused
        // while the texture stands for it.
        std::shared_ptr<const GrayBytes> pixels;
        Picture picture;
        bool used = false;
    };

    // A texture for the picture: the spare one when it has the picture's
    // size, else a new one; 0 when OpenGL refuses it.
    Picture upload(const GrayImage& picture);
    // Keeps a texture no longer shown as the spare, deleting the old spare.
    void keep_spare(const Picture& unused);

    std::vector<Entry> entries_;
    Picture spare_;
};

}  // namespace kst::gui
