#include <cstdio>
#include <memory>

#include "app.h"

int main() {
    const auto result = kst::gui::run_native("Kestrane", [](kst::gui::CreationContext& creation) {
        return std::make_unique<kst::Kestrane>(creation);
    });
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().debug().c_str());
        return 1;
    }
    return 0;
}
