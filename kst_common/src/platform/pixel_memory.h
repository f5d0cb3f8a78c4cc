#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <utility>

namespace kst {

// Memory for large pixel buffers: decoded images and their grey copies.
//
// A buffer of 4 MiB or more is a mapping of its own, aligned to and sized in
// 2 MiB steps, backed by transparent huge pages where the kernel offers
// them, and unmapped the moment it is freed. In the C library's heap, the
// buffers of an image the user switched away from stayed with the process
// and fragmented the heap: switching between two 4000 x 3000 images grew
// the resident set by a grey copy every few switches. Huge pages make the
// first touch of a fresh buffer about as cheap as writing a reused one (on
// the machines measured, 36 MB took 85 ms to touch in 4 KiB pages, 5 ms in
// huge pages, 5 ms reused); memory is still committed only where it is
// written, in 2 MiB steps, so a file that declares a huge image and then
// fails costs little. Smaller buffers, and every buffer in a sanitizer
// build (whose allocator checks the bounds), come from the heap.
// Throws std::bad_alloc when the memory cannot be had.
[[nodiscard]] void* allocate_pixel_memory(std::size_t bytes);
// Gives back a buffer of allocate_pixel_memory with the same size.
void free_pixel_memory(void* data, std::size_t bytes) noexcept;

// The size from which a buffer is mapped on its own.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{4} << 20;

// A standard allocator over that memory, for containers of pixels. An
// element made without a value is left unwritten, as in a sample array:
// `std::vector<T, PixelAllocator<T>>(n)` is for code that writes all n
// elements itself (writing zeros first would touch every page twice);
// `(n, 0)` fills them.
template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>& /*other*/) noexcept {}  // NOLINT: converting like std::allocator

    [[nodiscard]] T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocate_pixel_memory(count * sizeof(T)));
    }
    void deallocate(T* data, std::size_t count) noexcept { free_pixel_memory(data, count * sizeof(T)); }

    template <typename U>
    void construct(U* element) noexcept {
        ::new (static_cast<void*>(element)) U;  // default-initialised: unwritten
    }
    template <typename U, typename... Args>
    void construct(U* element, Args&&... args) {
        ::new (static_cast<void*>(element)) U(std::forward<Args>(args)...);
    }

    template <typename U>
    friend bool operator==(const PixelAllocator& /*a*/, const PixelAllocator<U>& /*b*/) noexcept {
        return true;
    }
};

}  // namespace kst
