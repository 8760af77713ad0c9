/*
 * Checks that raw bytes form one channel message and packs them into a word.
 */
#include "platform/midi/device/MidiInDevice.h"

namespace vornic::midi {

bool IsChannelMessage(const uint8_t* bytes, size_t size) {
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return false;
    const uint8_t kind = bytes[0] & 0xF0;
    const size_t wanted = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    if (size != wanted) return false;
    for (size_t i = 1; i < size; ++i)
        if (bytes[i] & 0x80) return false;
    return true;
}

uint32_t PackMessage(const uint8_t* bytes, size_t size) {
    uint32_t word = 0;
    // The first byte lands lowest: 0x90, 0x3C, 0x64 give 0x643C90. Bytes past the third are
    // ignored.
    for (size_t i = 0; i < size && i < 3; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return word;
}

}  // namespace vornic::midi
