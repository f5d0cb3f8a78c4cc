#pragma once

#include <memory>
#include <utility>

namespace kst {

// An optional value kept on the heap with value semantics: copying copies
// the value, equality compares values. It lets a record hold an optional
// value of its own type (an image's loading-control copy is an image).
template <typename T>
class OptionalBox {
public:
    OptionalBox() = default;
    OptionalBox(const T& value) : ptr_(std::make_unique<T>(value)) {}  // NOLINT: implicit like optional
    OptionalBox(T&& value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT
    OptionalBox(const OptionalBox& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    OptionalBox(OptionalBox&&) noexcept = default;
    OptionalBox& operator=(const OptionalBox& other) {
        if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    OptionalBox& operator=(OptionalBox&&) noexcept = default;
    ~OptionalBox() = default;

    [[nodiscard]] bool has_value() const { return ptr_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }
    void reset() { ptr_.reset(); }

    friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
        if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
        return *a.ptr_ == *b.ptr_;
    }

private:
    std::unique_ptr<T> ptr_;
};

}  // namespace kst
