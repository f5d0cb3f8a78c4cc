/*
 * Tests the channel, which has a copyable sender and a single receiver. recv blocks until a value
 * arrives, and returns nullopt once every sender is gone and the queue is drained, or once a given
 * stop token fires. try_recv reports Empty or Closed instead of blocking. send returns false after
 * the receiver is destroyed, and dropping the receiver frees the queued values.
 */
#include "platform/runtime/channel.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kst::runtime {
namespace {

TEST(Channel, DeliversEverySendersValuesInOrderThenCloses) {
    auto [sender, receiver] = channel<int>();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        // Each thread owns its own copy of the sender, so the channel stays open until every
        // thread has finished.
        producers.emplace_back([p, copy = sender] {
            for (int i = 0; i < 1000; ++i) EXPECT_TRUE(copy.send(p * 1000 + i));
        });
    }
    { auto dropped = std::move(sender); }
    std::vector<int> last(4, -1);
    int received = 0;
    // The loop ends only after all four copies are destroyed at thread exit, because the original
    // sender was moved out and dropped just above.
    while (std::optional<int> value = receiver.recv()) {
        // Values encode their producer: 2345 comes from producer 2. This lets order be checked per
        // sender while values from different senders interleave.
        const int p = *value / 1000;
        EXPECT_GT(*value, last[p]);  // each sender's values stay in order
        last[p] = *value;
        ++received;
    }
    for (std::thread& t : producers) t.join();
    EXPECT_EQ(received, 4000);
    EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Closed);
}

TEST(Channel, ClosesOnlyWhenTheLastSenderIsGoneAndAfterTheQueuedValues) {
    auto [sender, receiver] = channel<int>();
    auto copy = sender;
    ASSERT_TRUE(sender.send(1));
    EXPECT_EQ(receiver.try_recv().value(), 1);
    EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);
    { auto gone = std::move(sender); }
    // Empty rather than Closed, because one sender copy is still alive.
    EXPECT_EQ(receiver.try_recv().error(), TryRecvError::Empty);  // the copy still sends
    ASSERT_TRUE(copy.send(2));
    { auto gone = std::move(copy); }
    EXPECT_EQ(receiver.recv(), 2);
    // After the last sender is gone, recv still delivers the queued 2 before returning nullopt.
    EXPECT_EQ(receiver.recv(), std::nullopt);
}

TEST(Channel, SendingFailsAndQueuedValuesAreFreedOnceTheReceiverIsGone) {
    auto [sender, receiver] = channel<std::shared_ptr<int>>();
    auto value = std::make_shared<int>(1);
    ASSERT_TRUE(sender.send(value));
    { auto gone = std::move(receiver); }
    // A count of 1 means the copy queued inside the channel was destroyed along with the receiver.
    EXPECT_EQ(value.use_count(), 1);
    EXPECT_FALSE(sender.send(value));
    // A refused send keeps no copy of the value.
    EXPECT_EQ(value.use_count(), 1);
}

TEST(Channel, ReceivingWaitsForASendOrAStopRequest) {
    auto [sender, receiver] = channel<int>();
    std::thread late([s = std::move(sender)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(s.send(7));
    });
    EXPECT_EQ(receiver.recv(), 7);
    late.join();

    auto [kept, waiting] = channel<int>();
    std::stop_source stop;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    // Stopping ends the wait with nullopt even though the sender kept is still alive.
    EXPECT_EQ(waiting.recv(stop.get_token()), std::nullopt);
    stopper.join();
    ASSERT_TRUE(kept.send(8));
    EXPECT_EQ(waiting.recv(stop.get_token()), 8);  // queued values come first
}

}  // namespace
}  // namespace kst::runtime
