/*
 * Runs queued jobs on threads that loop in run(), with all shared state guarded by one mutex.
 * submit queues a job and adds a thread when none is idle; shutdown empties the queue and joins
 * the threads.
 */
#include "platform/runtime/thread_pool.h"

#include <exception>

#include "platform/log/log.h"

namespace kst::runtime {

ThreadPool::ThreadPool(std::size_t min_threads, std::size_t max_threads) : max_threads_(max_threads) {
    std::lock_guard lock(mutex_);
    // While the lock is held, the new threads wait in run() until the constructor ends.
    for (std::size_t i = 0; i < min_threads; ++i) start_thread();
}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::start_thread() { threads_.emplace_back([this] { run(); }); }

bool ThreadPool::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
        // threads_ only changes under the lock, so shutdown's swap sees every started thread.
        if (idle_ == 0 && threads_.size() < max_threads_) start_thread();
    }
    ready_.notify_one();
    return true;
}

void ThreadPool::shutdown() {
    std::deque<Job> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        threads.swap(threads_);
    }
    ready_.notify_all();
    dropped.clear();  // whoever waits for a dropped job learns it now, not after the joins
    for (std::thread& thread : threads) thread.join();
}

std::size_t ThreadPool::queued() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void ThreadPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        --idle_;
        // Checked before the queue, so once stopping begins no waiting thread starts another job.
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            log::error("kst_common::platform::runtime", "A task failed: {}", e.what());
        }
        // Destroys the job before relocking, so what it captured is released without the mutex
        // held.
        job = nullptr;
        lock.lock();
    }
}

}  // namespace kst::runtime
