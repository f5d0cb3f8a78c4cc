#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/pixel_memory.h"

namespace kst {

// The samples of one decoded image in one block of memory.
//
// A new array is left uninitialised (unlike a vector, which writes zeros):
// a decoder writes every sample of an image it returns, and the memory of a
// large image is committed page by page only as its rows arrive, so a small
// file that declares a huge image and then fails costs no memory it could
// never fill, and a good one is not written twice. The memory is pixel
// memory: a large array is its own mapping in huge pages, given back to the
// system when the array goes.
template <typename T>
class SampleArray {
public:
    SampleArray() = default;
    explicit SampleArray(std::size_t count) : data_(PixelAllocator<T>().allocate(count), Free{count}), size_(count) {}
    // A copy of given samples (images built in code).
    SampleArray(std::span<const T> values) : SampleArray(values.size()) {  // NOLINT: implicit like a vector
        std::copy(values.begin(), values.end(), data_.get());
    }
    SampleArray(const std::vector<T>& values) : SampleArray(std::span<const T>(values)) {}  // NOLINT
    SampleArray(const SampleArray& other) : SampleArray(std::span<const T>(other.data(), other.size())) {}
    SampleArray& operator=(const SampleArray& other) {
        if (this != &other) *this = SampleArray(other);
        return *this;
    }
    SampleArray(SampleArray&&) noexcept = default;
    SampleArray& operator=(SampleArray&&) noexcept = default;
    ~SampleArray() = default;

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] T* data() { return data_.get(); }
    [[nodiscard]] const T* data() const { return data_.get(); }
    [[nodiscard]] T* begin() { return data_.get(); }
    [[nodiscard]] T* end() { return data_.get() + size_; }
    [[nodiscard]] const T* begin() const { return data_.get(); }
    [[nodiscard]] const T* end() const { return data_.get() + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    // Element by element, as for a vector (a NaN is unequal to itself).
    friend bool operator==(const SampleArray& a, const SampleArray& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // The samples are of trivial types and need no destruction.
    struct Free {
        std::size_t count = 0;
        void operator()(T* data) const noexcept { PixelAllocator<T>().deallocate(data, count); }
    };
    std::unique_ptr<T[], Free> data_;
    std::size_t size_ = 0;
};

}  // namespace kst
