#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <type_traits>

#include "platform/runtime/thread_pool.h"

namespace kst::runtime {

// The program's background runtime: worker threads for long-lived tasks and
// a blocking pool for file work. The runtime is made by main and entered on
// the UI thread, so code there finds it through Runtime::current(). When it
// is destroyed it asks its tasks to stop, waits for them, then for the
// blocking jobs still running.
class Runtime {
public:
    static constexpr std::size_t kWorkerThreads = 4;
    static constexpr std::size_t kMaxBlockingThreads = 64;

    explicit Runtime(std::size_t worker_threads = kWorkerThreads, std::size_t max_blocking_threads = kMaxBlockingThreads);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs a task on a worker. The task should return soon after `stop` is
    // requested; a task that is not yet started when the runtime ends is
    // dropped.
    void spawn(std::move_only_function<void(std::stop_token)> task);

    // Runs `job` on the blocking pool; the future gives its result, or
    // std::future_error (broken promise) when the job could not run, or the
    // exception it threw.
    template <typename F>
    std::future<std::invoke_result_t<F>> spawn_blocking(F job) {
        std::packaged_task<std::invoke_result_t<F>()> task(std::move(job));
        auto result = task.get_future();
        blocking_.submit([task = std::move(task)]() mutable { task(); });
        return result;
    }

    // How many blocking jobs wait for a thread of the pool.
    [[nodiscard]] std::size_t blocking_jobs_waiting() { return blocking_.queued(); }

    // The runtime entered on this thread (or owning this worker); null when
    // none is.
    static Runtime* current();

    // Makes this runtime the current one of the calling thread until the
    // guard goes.
    class EnterGuard {
    public:
        explicit EnterGuard(Runtime& runtime);
        ~EnterGuard();
        EnterGuard(const EnterGuard&) = delete;
        EnterGuard& operator=(const EnterGuard&) = delete;

    private:
        Runtime* previous_;
    };
    [[nodiscard]] EnterGuard enter() { return EnterGuard(*this); }

private:
    std::stop_source stop_;
    ThreadPool blocking_;
    ThreadPool workers_;
};

}  // namespace kst::runtime
