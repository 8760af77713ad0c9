#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/timing/PreciseWaiter.h"

namespace vornic::timing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds Now() {
    return Clock::now().time_since_epoch();
}

TEST(PreciseWaiter, SleepsUntilItsTime) {
    PreciseWaiter waiter;
    ASSERT_TRUE(waiter.Works());
    const auto until = Now() + 20ms;
    waiter.WaitUntil(until);
    EXPECT_GE(Now(), until);
    // A time gone by already returns at once.
    const auto before = Now();
    waiter.WaitUntil(before - 1s);
    EXPECT_LT(Now() - before, 1s);
}

TEST(PreciseWaiter, AWakeFromAnotherThreadEndsTheWaitAndIsNotLostWhenItComesFirst) {
    PreciseWaiter waiter;
    std::atomic<bool> woken{false};
    std::thread other([&] {
        std::this_thread::sleep_for(10ms);
        woken = true;
        waiter.Wake();
    });
    waiter.WaitUntil(std::nullopt);  // for ever, but for the wake
    EXPECT_TRUE(woken);
    other.join();
    // Given before the wait, it ends the next one at once.
    waiter.Wake();
    const auto before = Now();
    waiter.WaitUntil(Now() + 30s);
    EXPECT_LT(Now() - before, 10s);
}

}  // namespace
}  // namespace vornic::timing
