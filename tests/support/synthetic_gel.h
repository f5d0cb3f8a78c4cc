#pragma once

#include <cstdint>
#include <vector>

#include "models/region.h"

namespace kst::test {

// A small gel as a scanner stores it: 640 x 400 8-bit grey pixels with
// `lanes` soft-edged bands in one row, dark on a light, slightly noisy
// background (or light on dark when `light_bands`).
struct SyntheticGel {
    static constexpr std::uint32_t kWidth = 640;
    static constexpr std::uint32_t kHeight = 400;
    std::vector<std::uint8_t> pixels;  // as stored, row-major
    std::vector<Region> bands;         // the true band boxes, left to right
};

SyntheticGel small_gel(int lanes, bool light_bands);

// A dim chemiluminescence blot of the same size as a camera stores it: 16
// bits, `lanes` light bands in one row rising `peak` grey levels (of the
// program's 8-bit copy) over a ground of 3, with read noise.
struct SyntheticBlot {
    std::vector<std::uint16_t> samples;  // as stored, row-major
    std::vector<Region> bands;           // the true band boxes, left to right
};

SyntheticBlot dim_blot(int lanes, double peak);

}  // namespace kst::test
