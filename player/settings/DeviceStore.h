#pragma once
// What the MIDI service keeps, in the store: the device the mapper plays on (the user value
// "CurrentInstrument" under kMidiMapKey, where vornic-reg and the other desktop system's tools
// set it), and the built-in synthesizer's settings (SynthStore).

#include <optional>
#include <string>

#include "platform/midi/MidiSettings.h"
#include "platform/registry/Registry.h"
#include "player/settings/SynthStore.h"

namespace vornic {

class DeviceStore final : public midi::MidiSettings {
  public:
    DeviceStore(registry::Registry& reg, SynthStore& synth) : reg_(reg), synth_(synth) {}

    std::optional<std::string> MapperDevice() override;
    void SetMapperDevice(const std::string& name) override;
    midi::SynthSettings Synth(const std::vector<std::filesystem::path>& soundFontFolders) override {
        return synth_.Read(soundFontFolders);
    }

  private:
    registry::Registry& reg_;
    SynthStore& synth_;
};

}  // namespace vornic
