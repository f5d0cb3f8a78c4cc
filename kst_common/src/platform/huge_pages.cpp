#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kst {

void advise_huge_pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    constexpr std::size_t kSmallest = std::size_t{4} << 20;
    if (data == nullptr || bytes < kSmallest) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last <= first) return;
    // Only a hint: a kernel without huge pages refuses it, which is fine.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kst
