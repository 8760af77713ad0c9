#pragma once
// What the MIDI service keeps between runs: the device the mapper plays on, and the built-in
// synthesizer's settings. The service only asks for them; the program keeps them in its settings
// store (player/settings), the tests and the benchmarks in memory (MemoryMidiSettings).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/synth/SynthSettings.h"

namespace vornic::midi {

class MidiSettings {
  public:
    virtual ~MidiSettings() = default;
    // The device the mapper plays on; nothing when none is kept.
    virtual std::optional<std::string> MapperDevice() = 0;
    virtual void SetMapperDevice(const std::string& name) = 0;
    // The built-in synthesizer's settings as they are now (read at every look, so a SoundFont
    // set while the program runs counts at once); the SoundFont is the one found in
    // `soundFontFolders` when none is kept or the kept one is not there.
    virtual SynthSettings Synth(const std::vector<std::filesystem::path>& soundFontFolders) = 0;
};

// Kept in memory, as the members say.
class MemoryMidiSettings final : public MidiSettings {
  public:
    std::optional<std::string> mapperDevice;
    // Its soundFont is the one kept (empty: none).
    SynthSettings synth;

    std::optional<std::string> MapperDevice() override { return mapperDevice; }
    void SetMapperDevice(const std::string& name) override { mapperDevice = name; }
    SynthSettings Synth(const std::vector<std::filesystem::path>& soundFontFolders) override;
};

}  // namespace vornic::midi
