/*
 * Builds and sends the default reset, two controller messages per channel.
 */
#include "platform/midi/device/MidiOutDevice.h"

namespace vornic::midi {

uint32_t ResetMessage(int index) {
    // Index 5 is channel 2, controller 123: 0x7BB2.
    const uint32_t channel = static_cast<uint32_t>(index / 2);
    const uint32_t controller = index % 2 == 0 ? 64 : 123;
    return (0xB0 | channel) | controller << 8;
}

bool MidiOutDevice::Reset() {
    bool ok = true;
    // Send comes first, so a failure skips no later message.
    for (int i = 0; i < kResetMessageCount; ++i) ok = Send(ResetMessage(i)) && ok;
    return ok;
}

}  // namespace vornic::midi
