#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kst::runtime {

// Threads that run queued jobs. It starts `min_threads` at once and adds
// threads, up to `max_threads`, when a job arrives and none is idle.
// shutdown() drops the jobs not yet started and waits for the running ones.
class ThreadPool {
public:
    using Job = std::move_only_function<void()>;

    ThreadPool(std::size_t min_threads, std::size_t max_threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues the job; false, with the job dropped, after shutdown began.
    bool submit(Job job);
    void shutdown();
    // How many jobs wait for a thread.
    [[nodiscard]] std::size_t queued();

private:
    void start_thread();
    void run();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::size_t max_threads_;
    bool stopping_ = false;
};

}  // namespace kst::runtime
