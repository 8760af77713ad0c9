/*
 * Finds a preset by binary search on the pair of bank and program.
 */
#include "platform/midi/synth/SoundFontPresets.h"

#include <algorithm>

namespace vornic::midi {

const SoundFontPreset* FindPreset(const PresetList& list, int bank, int program) {
    const auto at = std::ranges::lower_bound(
        list, std::pair(bank, program), {},
        [](const SoundFontPreset& p) { return std::pair(p.bank, p.program); });
    // The search may stop at the next higher preset or at the end.
    return at != list.end() && at->bank == bank && at->program == program ? &*at : nullptr;
}

}  // namespace vornic::midi
