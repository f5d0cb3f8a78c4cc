#include "platform/runtime/runtime.h"

#include <atomic>
#include <latch>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/runtime/channel.h"

namespace kst::runtime {
namespace {

TEST(Runtime, RunsFourTasksAtOnceAndIsTheirCurrentRuntime) {
    Runtime runtime;
    std::latch all_running(Runtime::kWorkerThreads);
    std::latch done(Runtime::kWorkerThreads);
    std::atomic<int> saw_runtime = 0;
    for (std::size_t i = 0; i < Runtime::kWorkerThreads; ++i) {
        runtime.spawn([&](std::stop_token) {
            all_running.arrive_and_wait();  // needs every worker at once
            if (Runtime::current() == &runtime) ++saw_runtime;
            done.count_down();
        });
    }
    done.wait();
    EXPECT_EQ(saw_runtime, 4);
}

TEST(Runtime, EnteringMakesItCurrentOnThisThread) {
    EXPECT_EQ(Runtime::current(), nullptr);
    Runtime runtime;
    {
        auto guard = runtime.enter();
        EXPECT_EQ(Runtime::current(), &runtime);
    }
    EXPECT_EQ(Runtime::current(), nullptr);
}

TEST(Runtime, BlockingJobsGiveTheirResultOrTheirFailure) {
    Runtime runtime;
    EXPECT_EQ(runtime.spawn_blocking([] { return 42; }).get(), 42);
    auto failed = runtime.spawn_blocking([]() -> int { throw std::runtime_error("disk gone"); });
    EXPECT_THROW(failed.get(), std::runtime_error);
}

TEST(Runtime, EndingStopsWaitingTasksAndDropsBlockingJobsNotStarted) {
    auto [sender, receiver] = channel<int>();
    std::atomic<bool> task_ended = false;
    std::latch release(1);
    std::latch queued(1);
    // Shared, so that the releaser may still wait on it after the test took
    // its result: when the pool thread had not picked up the first job before
    // the end, both jobs are dropped and the end does not wait for the release.
    std::shared_future<int> never;
    // Lets the running blocking job finish once the queued one was dropped.
    std::jthread releaser([&] {
        queued.wait();
        never.wait();
        release.count_down();
    });
    {
        Runtime runtime(4, 1);
        runtime.spawn_blocking([&] { release.wait(); });  // holds the only blocking thread
        never = runtime.spawn_blocking([] { return 1; }).share();
        queued.count_down();
        std::latch started(1);
        runtime.spawn([&, r = std::move(receiver)](std::stop_token stop) mutable {
            started.count_down();
            while (r.recv(stop)) {
            }
            task_ended = true;
        });
        started.wait();
    }
    EXPECT_TRUE(task_ended);
    EXPECT_THROW(never.get(), std::future_error);
}

}  // namespace
}  // namespace kst::runtime
