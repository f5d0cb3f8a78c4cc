#include "platform/pixel_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace kst {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// AddressSanitizer checks the bounds of heap blocks only. GCC names it with
// a macro, Clang (the fuzz build) as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(KST_ADDRESS_SANITIZER)
constexpr bool kOwnMappings = false;
#else
constexpr bool kOwnMappings = true;
#endif

bool mapped_on_its_own(std::size_t bytes) { return kOwnMappings && bytes >= kOwnMappingBytes; }

std::uintptr_t huge_page_multiple(std::uintptr_t value) { return (value + kHugePage - 1) & ~(kHugePage - 1); }

// Maps `length` bytes (a multiple of the huge page size) at an address
// aligned to a huge page: maps one huge page more and unmaps what lies
// before and after the aligned range. An aligned range lets every part of
// the buffer be a huge page, its ends included.
void* map_aligned(std::size_t length) {
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto raw_start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = huge_page_multiple(raw_start);
    const std::uintptr_t end = start + length;
    if (start > raw_start) ::munmap(raw, start - raw_start);
    if (raw_start + length + kHugePage > end) ::munmap(reinterpret_cast<void*>(end), raw_start + length + kHugePage - end);
    // Only a hint: a kernel without huge pages refuses it, which is fine.
    (void)::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

// The mappings freed last, kept for the next buffer of the same length.
//
// Memory fresh from the system is zeroed by the kernel on the first touch
// (and on a virtual machine that hands freed memory back to its host,
// backed again by the host): that made decoding a 4000 x 3000 16-bit image
// and its grey copy 12% slower than writing memory that was written
// before. Switching between images of one size, the buffers of the image
// left are exactly what the next one needs. At most kKeptBytes are kept,
// the oldest going back to the system first, so what the process holds
// beyond its images stays bounded.
class KeptMappings {
public:
    static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

    // A kept mapping of this length, or nullptr.
    void* take(std::size_t length) {
        const std::scoped_lock lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) {
            if (kept_[i].length != length) continue;
            void* data = kept_[i].data;
            bytes_ -= length;
            std::copy(kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      kept_.begin() + static_cast<std::ptrdiff_t>(count_), kept_.begin() + static_cast<std::ptrdiff_t>(i));
            --count_;
            return data;
        }
        return nullptr;
    }

    // Keeps a freed mapping, giving back the oldest ones beyond the limits.
    void keep(void* data, std::size_t length) noexcept {
        std::array<Mapping, kSlots + 1> unmapped{};  // one for a full list, then every kept one
        std::size_t unmapped_count = 0;
        {
            const std::scoped_lock lock(mutex_);
            if (count_ == kSlots) unmapped[unmapped_count++] = kept_[--count_];
            std::copy_backward(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(count_),
                               kept_.begin() + static_cast<std::ptrdiff_t>(count_) + 1);
            kept_[0] = {data, length};
            ++count_;
            bytes_ += length;
            while (bytes_ > kKeptBytes) {
                const Mapping oldest = kept_[--count_];
                bytes_ -= oldest.length;
                unmapped[unmapped_count++] = oldest;
            }
        }
        for (std::size_t i = 0; i < unmapped_count; ++i) ::munmap(unmapped[i].data, unmapped[i].length);
    }

private:
    static constexpr std::size_t kSlots = 8;
    struct Mapping {
        void* data = nullptr;
        std::size_t length = 0;
    };
    std::mutex mutex_;
    std::array<Mapping, kSlots> kept_{};  // the newest first
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

// Never destroyed: buffers may be freed while the program's statics go.
KeptMappings& kept_mappings() {
    static auto* kept = new KeptMappings;
    return *kept;
}

}  // namespace

void* allocate_pixel_memory(std::size_t bytes) {
    if (!mapped_on_its_own(bytes)) return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    const std::size_t length = huge_page_multiple(bytes);
    if (void* kept = kept_mappings().take(length)) return kept;
    return map_aligned(length);
}

void free_pixel_memory(void* data, std::size_t bytes) noexcept {
    if (data == nullptr) return;
    if (!mapped_on_its_own(bytes)) {
        ::operator delete(data);
        return;
    }
    kept_mappings().keep(data, huge_page_multiple(bytes));
}

}  // namespace kst
