/*
 * Runs a player's due notes on a dedicated thread, waiting between rounds until the time RunDue
 * returned.
 */
#include "player/engine/TimingThread.h"

#include "platform/logging/Log.h"

namespace vornic {

TimingThread::TimingThread(TimedPlayer& player) : player_(player) {
    player_.SetWake([this] { Wake(); });
    thread_ = std::thread([this] { Run(); });
}

TimingThread::~TimingThread() {
    player_.SetWake(nullptr);
    // Set before the wake, so the loop finds it on waking; without the wake, the join could wait
    // indefinitely.
    stopping_ = true;
    waiter_.Wake();
    thread_.join();
}

void TimingThread::Run() {
    const timing::Precision got = timing::MakeThisThreadPrecise("vornic-timing", kPriority);
    qCInfo(lcMidi, "timed playing: %s scheduling%s", got.realTime ? "real-time" : "normal",
           got.leastSlack ? ", least timer slack" : "");
    while (!stopping_) waiter_.WaitUntil(player_.RunDue());
}

}  // namespace vornic
