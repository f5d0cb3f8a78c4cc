#pragma once

#include <cstddef>

namespace kst {

// Asks the kernel to back the 2 MiB-aligned part of a fresh, not yet touched
// buffer of at least 4 MiB with transparent huge pages; smaller buffers are
// left alone. The memory is still committed only where it is written, but
// in 2 MiB steps: on the machines measured, the first touch of each 4 KiB
// page of a new 36 MB image buffer cost 160 ms, far more than decoding the
// image, and 4 ms with huge pages. Where the kernel offers none, nothing
// changes.
void advise_huge_pages(void* data, std::size_t bytes);

}  // namespace kst
