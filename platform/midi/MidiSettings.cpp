/*
 * Answers for the synthesizer with a copy of the kept settings, its SoundFont chosen anew at each
 * call.
 */
#include "platform/midi/MidiSettings.h"

#include "platform/midi/synth/SoundFontCatalogue.h"

namespace vornic::midi {

SynthSettings MemoryMidiSettings::Synth(
    const std::vector<std::filesystem::path>& soundFontFolders) {
    SynthSettings s = synth;
    s.soundFont = ChooseSoundFont(synth.soundFont, soundFontFolders, s.missingSoundFont);
    return s;
}

}  // namespace vornic::midi
