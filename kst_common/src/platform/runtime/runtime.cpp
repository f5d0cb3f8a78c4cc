/*
 * Ties a worker pool and a blocking pool to one stop source and to a per-thread pointer to the
 * current runtime.
 */
#include "platform/runtime/runtime.h"

namespace kst::runtime {
namespace {
thread_local Runtime* current_runtime = nullptr;
}  // namespace

Runtime::Runtime(std::size_t worker_threads, std::size_t max_blocking_threads)
    : blocking_(0, max_blocking_threads), workers_(worker_threads, worker_threads) {}

Runtime::~Runtime() {
    // Stop is requested first so that running tasks can return before shutdown joins them.
    stop_.request_stop();
    workers_.shutdown();
    blocking_.shutdown();
}

void Runtime::spawn(std::move_only_function<void(std::stop_token)> task) {
    workers_.submit([this, task = std::move(task)]() mutable {
        current_runtime = this;
        task(stop_.get_token());
    });
}

Runtime* Runtime::current() { return current_runtime; }

Runtime::EnterGuard::EnterGuard(Runtime& runtime) : previous_(current_runtime) { current_runtime = &runtime; }

Runtime::EnterGuard::~EnterGuard() { current_runtime = previous_; }

}  // namespace kst::runtime
