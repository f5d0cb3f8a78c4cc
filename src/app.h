#pragma once

#include "platform/gui/window_shell.h"

namespace kst {

// The application object the window shell runs; the shell calls update
// once per frame.
class Kestrane final : public gui::App {
public:
    explicit Kestrane(gui::CreationContext& creation);

    void update(gui::Context& ctx, gui::Frame& frame) override;
};

}  // namespace kst
