#pragma once
// A sound a channel plays: a program of a bank. Bank 0 holds the General MIDI instruments; a
// SoundFont or a device may have more (variations, drum kits). A program change picks its
// program from the bank selected last on its channel, so a bank other than 0 goes out as bank
// select (controllers 0 and 32) before the program change, and so does the first bank 0 after
// another: a stream read from any point on plays the right sound.

#include <cstdint>
#include <vector>

#include "player/engine/Output.h"

namespace vornic {

struct Sound {
    uint16_t bank = 0;    // 0-16383
    uint8_t program = 0;  // 0-127
    bool operator==(const Sound&) const = default;
};

// The messages that put `sound` on a channel: bank select when `withBank`, then the program
// change (on channel 1; the output puts them on theirs).
std::vector<uint32_t> SoundMessages(Sound sound, bool withBank);

// Sends `sound` on the current channel: bank select when the bank is not 0, when the channel
// last selected another, or when `alwaysBank`; then the program change.
void SendSound(Output& out, Sound sound, bool alwaysBank = false);

}  // namespace vornic
