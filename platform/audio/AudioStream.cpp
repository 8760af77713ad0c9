#include "platform/audio/AudioStream.h"

namespace vornic::audio {

bool IdleGate::Rendered(uint64_t ticket, bool sounding, int frames) {
    // A Wake since the last render means something new to play: the silence starts again.
    if (ticket != lastTicket_) {
        lastTicket_ = ticket;
        quiet_ = 0;
    }
    if (sounding) {
        quiet_ = 0;
        return false;
    }
    quiet_ += frames;
    if (quiet_ < sleepAfter_.load()) return false;
    // Asleep first, then the check: a Wake that comes after the check sees the flag.
    asleep_.store(true);
    if (wakes_.load() != ticket) {
        asleep_.store(false);
        quiet_ = 0;
        return false;
    }
    return true;
}

bool IdleGate::Wake() {
    wakes_.fetch_add(1);
    return asleep_.load();
}

}  // namespace vornic::audio
