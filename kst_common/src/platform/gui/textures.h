#pragma once

#include <imgui.h>

#include "platform/image/gray_image.h"

namespace kst::gui {

// Turns pixels into textures that image widgets draw. A texture is valid for
// the frame in which it was asked for; the window shell uploads with OpenGL,
// the headless frame driver of the tests only counts.
class Textures {
public:
    virtual ~Textures() = default;
    // A texture showing `image` (grey, linear filtering, edges clamped).
    virtual ImTextureID gray_texture(const GrayImage& image) = 0;
    // Called once the frame is drawn: textures not asked for in it go.
    virtual void end_frame() = 0;
};

}  // namespace kst::gui
