/*
 * Lets a thread sleep in one poll over a timer descriptor and an event descriptor, so that either
 * the clock or another thread ends the wait. WaitUntil sets the timer anew on each call and drains
 * whichever descriptor fired; Wake just writes to the event descriptor.
 */
#include "platform/timing/PreciseWaiter.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/logging/Log.h"

namespace vornic::timing {

PreciseWaiter::PreciseWaiter()
    : timer_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (!Works()) qCWarning(lcMidi, "no timer for the timed playing (%s)", strerror(errno));
}

PreciseWaiter::~PreciseWaiter() {
    if (timer_ >= 0) ::close(timer_);
    if (wake_ >= 0) ::close(wake_);
}

void PreciseWaiter::WaitUntil(std::optional<std::chrono::nanoseconds> when) {
    if (!Works()) return;
    // The steady clock is CLOCK_MONOTONIC: the timer goes off at that very reading.
    itimerspec at{};
    if (when) {
        // Zero would disarm the timer and a negative time is refused, so both become 1 ns, a
        // moment long past that fires at once.
        const int64_t ns = std::max<int64_t>(when->count(), 1);
        at.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        at.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    timerfd_settime(timer_, TFD_TIMER_ABSTIME, &at, nullptr);
    pollfd fds[2] = {{timer_, POLLIN, 0}, {wake_, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    uint64_t count;
    if (fds[0].revents & POLLIN) [[maybe_unused]]
        auto n = ::read(timer_, &count, sizeof count);
    // One read sets the counter back to zero, so several wakes given before a wait end only that
    // one.
    if (fds[1].revents & POLLIN) [[maybe_unused]]
        auto n = ::read(wake_, &count, sizeof count);
}

void PreciseWaiter::Wake() {
    if (wake_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

Precision MakeThisThreadPrecise(const char* name, int priority) {
    pthread_setname_np(pthread_self(), name);
    Precision got;
    // The default slack lets a timer fire up to 50 µs late, to bunch wake-ups together.
    got.leastSlack = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    sched_param param{};
    param.sched_priority = priority;
    // Fails where the process lacks the right to real-time scheduling; the thread then keeps its
    // former class and runs on.
    got.realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    return got;
}

}  // namespace vornic::timing
