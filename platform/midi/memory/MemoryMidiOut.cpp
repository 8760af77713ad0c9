/*
 * Records the words sent between Open and Close; messages, resets and opens carry over a
 * reopening, while Open clears only the start mark.
 */
#include "platform/midi/memory/MemoryMidiOut.h"

namespace vornic::midi {

bool MemoryMidiOut::Open() {
    if (refuseOpen) return false;
    open_ = true;
    started_ = false;
    ++opens;
    return true;
}

bool MemoryMidiOut::Send(uint32_t word) {
    if (!open_) return false;
    messages.push_back(word);
    if (onSend) onSend(word);
    return true;
}

bool MemoryMidiOut::Reset() {
    if (!open_) return false;
    ++resets;
    return MidiOutDevice::Reset();
}

}  // namespace vornic::midi
