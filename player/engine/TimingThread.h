#pragma once
// The thread that plays the strums and the arpeggiator in time: it sleeps until the next thing
// the timed player has due, sends it, and sleeps again; the timed player wakes it when something
// falls due sooner. Nothing it does waits for the window, so menus, redraws and a SoundFont
// loading never make a note late. It asks for real-time scheduling, and plays without it where
// the system refuses.

#include <atomic>
#include <thread>

#include "platform/timing/PreciseWaiter.h"
#include "player/engine/TimedPlayer.h"

namespace vornic {

class TimingThread {
  public:
    // Real-time priority asked for: above the desktop's threads, below JACK's.
    static constexpr int kPriority = 20;

    explicit TimingThread(TimedPlayer& player);
    // Stops the thread; the player sends nothing more from it.
    ~TimingThread();
    TimingThread(const TimingThread&) = delete;
    TimingThread& operator=(const TimingThread&) = delete;

    // Wakes the thread (from any thread): the player's next due time may have moved.
    void Wake() { waiter_.Wake(); }

  private:
    void Run();

    TimedPlayer& player_;
    timing::PreciseWaiter waiter_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace vornic
