#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/jack/SpscQueue.h"

namespace vornic::jack {
namespace {

TEST(SpscQueueTest, KeepsOrderRefusesWhenFullAndTakesAgainOnceRoomIsMade) {
    SpscQueue<int> queue(3);  // rounded up to 4
    ASSERT_EQ(queue.Capacity(), 4u);
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Front(), nullptr);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(queue.Push(i));
    EXPECT_FALSE(queue.Push(5)) << "a full queue takes nothing";
    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(*queue.Front(), 1) << "Front leaves the item where it is";
    EXPECT_EQ(*queue.Front(), 1);
    queue.PopFront();
    EXPECT_TRUE(queue.Push(5));
    std::vector<int> got;
    for (int item; queue.Pop(item);) got.push_back(item);
    EXPECT_EQ(got, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_TRUE(queue.Empty());
}

// One thread pushes, another pops, as the window's thread and JACK's process thread do: every
// item arrives once, in order, across many wraps of a small queue.
TEST(SpscQueueTest, TwoThreadsPassEveryItemInOrder) {
    SpscQueue<uint64_t> queue(16);
    constexpr uint64_t kItems = 200000;
    std::thread producer([&] {
        for (uint64_t i = 0; i < kItems;)
            if (queue.Push(i)) ++i;
    });
    uint64_t expected = 0;
    bool inOrder = true;
    while (expected < kItems) {
        uint64_t item;
        if (!queue.Pop(item)) continue;
        inOrder = inOrder && item == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(queue.Empty());
}

}  // namespace
}  // namespace vornic::jack
