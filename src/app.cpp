#include "app.h"

#include <chrono>

namespace kst {

Kestrane::Kestrane(gui::CreationContext& creation) { (void)creation; }

void Kestrane::update(gui::Context& ctx, gui::Frame& frame) {
    (void)frame;
    // Without input the frame hooks still run about once a second.
    ctx.request_repaint_after(std::chrono::seconds(1));
}

}  // namespace kst
