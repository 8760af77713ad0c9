/*
 * Turns a sound into bank select and program change words, bank first, and sends them in that
 * order.
 */
#include "player/engine/Sound.h"

#include <algorithm>

#include "player/engine/MidiMessages.h"

namespace vornic {

std::vector<uint32_t> SoundMessages(Sound sound, bool withBank) {
    const int bank = std::clamp<int>(sound.bank, 0, kHighestBank);
    std::vector<uint32_t> words;
    if (withBank) {
        // The bank goes out as two seven-bit halves, high half first: bank 300 gives 2 and 44,
        // since 2 * 128 + 44 = 300.
        words.push_back(
            ControlChangeMessage(kBankSelectController, static_cast<uint8_t>(bank >> 7)));
        words.push_back(
            ControlChangeMessage(kBankSelectLowController, static_cast<uint8_t>(bank & 0x7F)));
    }
    words.push_back(ProgramChangeMessage(sound.program & 0x7F));
    return words;
}

void SendSound(Output& out, Sound sound, bool alwaysBank) {
    const bool withBank = alwaysBank || sound.bank != 0 || out.BankSelected() != 0;
    for (uint32_t word : SoundMessages(sound, withBank)) out.Send(word);
}

}  // namespace vornic
