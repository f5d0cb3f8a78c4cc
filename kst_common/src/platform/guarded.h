#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace kst {

// A value behind a mutex that remembers a holder which left by an exception:
// such a lock counts as poisoned from then on, and callers treat it as they
// would a busy lock. Process-wide shared state (settings, the notification
// queues, the model session) uses it.
template <typename T>
class Guarded {
public:
    class Lock {
    public:
        Lock(Lock&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), exceptions_at_entry_(other.exceptions_at_entry_) {}
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (owner_ == nullptr) return;
            if (std::uncaught_exceptions() > exceptions_at_entry_) owner_->poisoned_ = true;
            owner_->mutex_.unlock();
        }

        // True when an earlier holder left by an exception.
        [[nodiscard]] bool poisoned() const { return owner_->poisoned_; }
        T& operator*() { return owner_->value_; }
        T* operator->() { return &owner_->value_; }

    private:
        friend class Guarded;
        explicit Lock(Guarded* owner) : owner_(owner), exceptions_at_entry_(std::uncaught_exceptions()) {}
        Guarded* owner_;
        int exceptions_at_entry_;
    };

    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    // Waits for the lock. The caller checks `poisoned()`.
    Lock lock() {
        mutex_.lock();
        return Lock(this);
    }

    // Takes the lock without waiting; nothing when it is busy or poisoned.
    std::optional<Lock> try_lock() {
        if (!mutex_.try_lock()) return std::nullopt;
        Lock lock(this);
        if (poisoned_) return std::nullopt;
        return std::optional<Lock>(std::move(lock));
    }

    // Marks the lock poisoned, as a holder that failed would.
    void poison() {
        std::lock_guard guard(mutex_);
        poisoned_ = true;
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_{};
};

}  // namespace kst
