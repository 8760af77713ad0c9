#pragma once
// The choices of the sounds, stored beside the window's settings under
// HKLM\Software\Brennow Software\Vornic\Options: the bank and program of the instrument in use
// (`Bank`: 0-16383, `Preset`: 0-127), as the Sounds list or the bank number chose them, which
// the start puts in use after the window's own instrument; and the knobs of the Controllers
// window, each by its name (`Volume`, `Pan`, `Expression`, `Reverb`, `Chorus`: 0-127), kept once
// they have been set.

#include <array>
#include <optional>
#include <string_view>

#include "platform/registry/Registry.h"
#include "player/engine/ControllerKnobs.h"
#include "player/engine/Sound.h"

namespace vornic {

struct SoundOptions {
    static constexpr std::string_view kBankValue = "Bank";
    static constexpr std::string_view kPresetValue = "Preset";

    // Nothing when neither is stored, or either is not a number of its range.
    std::optional<Sound> sound;
    // The knobs of kControllerKnobs, in its order; nothing for one never set (or not 0-127).
    std::array<std::optional<uint8_t>, kControllerKnobs.size()> controllers{};
};

SoundOptions ReadSoundOptions(registry::Registry& reg);
// Writes what `options` holds: the sound when there is one, each knob that was set.
void WriteSoundOptions(registry::Registry& reg, const SoundOptions& options);

}  // namespace vornic
