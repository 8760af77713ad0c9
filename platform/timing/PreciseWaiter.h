#pragma once
// A thread that must wake on time (the one that plays the strums and the arpeggiator) sleeps
// here: until a moment on the steady clock, or until another thread wakes it. The wake-up takes
// no lock and allocates nothing, so JACK's process thread may give it too.

#include <chrono>
#include <optional>

namespace vornic::timing {

class PreciseWaiter {
  public:
    PreciseWaiter();
    ~PreciseWaiter();
    PreciseWaiter(const PreciseWaiter&) = delete;
    PreciseWaiter& operator=(const PreciseWaiter&) = delete;

    // Whether the system gave what it needs (a timer and a wake-up); without them every wait
    // returns at once.
    bool Works() const { return timer_ >= 0 && wake_ >= 0; }
    // Sleeps until `when` (the steady clock's time since its epoch), or for as long as it
    // takes without one, unless Wake comes first (or came since the last wait).
    void WaitUntil(std::optional<std::chrono::nanoseconds> when);
    // From any thread.
    void Wake();

  private:
    int timer_ = -1;
    int wake_ = -1;
};

// Names the calling thread (as tools such as top show it) and asks that it be woken on time:
// the least timer slack, and the real-time scheduling class at `priority` where the system
// grants it. Says what it got.
struct Precision {
    bool leastSlack = false;
    bool realTime = false;
};
Precision MakeThisThreadPrecise(const char* name, int priority);

}  // namespace vornic::timing
