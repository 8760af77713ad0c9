/*
 * Passes a played word to Deliver only between a successful Open and Close.
 */
#include "platform/midi/memory/MemoryMidiIn.h"

namespace vornic::midi {

bool MemoryMidiIn::Open() {
    if (refuseOpen) return false;
    open_ = true;
    ++opens;
    return true;
}

void MemoryMidiIn::Play(uint32_t word) const {
    if (open_) Deliver(word);
}

}  // namespace vornic::midi
