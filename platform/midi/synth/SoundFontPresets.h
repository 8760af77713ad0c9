#pragma once
// The presets of a SoundFont: where a bank select and a program change find each one, and its
// own name. Read by the synthesizer's threads when the SoundFont loads, handed out as a list
// that never changes.

#include <memory>
#include <string>
#include <vector>

namespace vornic::midi {

struct SoundFontPreset {
    int bank = 0;     // 0-16383: General MIDI's instruments in 0, drum kits from 128 on
    int program = 0;  // 0-127
    std::string name;
    bool operator==(const SoundFontPreset&) const = default;
};

// By bank, then program.
using PresetList = std::vector<SoundFontPreset>;
using Presets = std::shared_ptr<const PresetList>;

// Banks from this one on hold drum kits.
inline constexpr int kFirstDrumBank = 128;

// The preset at (bank, program); null when the list has none there.
const SoundFontPreset* FindPreset(const PresetList& list, int bank, int program);

}  // namespace vornic::midi
