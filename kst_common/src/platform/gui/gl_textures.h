#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/textures.h"

namespace kst::gui {

// Textures in the current OpenGL context. An image whose pixel buffer was
// uploaded in the previous frame reuses that texture (pixel buffers never
// change, a change makes a new buffer); textures not asked for in a frame
// are deleted when it ends. An image wider or taller than the largest
// texture is uploaded as a reduced copy (computed and logged once per
// buffer); an upload OpenGL refuses is remembered the same way and gives no
// texture.
class GlTextures final : public Textures {
public:
    GlTextures() = default;
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;
    ~GlTextures() override;

    ImTextureID gray_texture(const GrayImage& image) override;
    void end_frame() override;

private:
    struct Entry {
        // Held so that the buffer cannot be freed and its address reused
        // while the texture stands for it.
        std::shared_ptr<const std::vector<std::uint8_t>> pixels;
        unsigned int texture = 0;
        bool used = false;
    };

    std::vector<Entry> entries_;
};

}  // namespace kst::gui
