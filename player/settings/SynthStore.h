#pragma once
// The built-in synthesizer's settings in the store: values of one key (kSynthKey), so vornic-reg
// can change them; every value is optional.

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/midi/synth/SynthSettings.h"
#include "platform/registry/Registry.h"

namespace vornic {

class SynthStore {
  public:
    explicit SynthStore(registry::Registry& reg) : reg_(reg) {}

    // The settings as they are stored now, with the defaults of SynthSettings for values that
    // are missing or do not convert; a stored SoundFont that is not there is passed over for
    // the one found in `soundFontFolders` (the device says so when it opens).
    midi::SynthSettings Read(const std::vector<std::filesystem::path>& soundFontFolders) const;

    // The SoundFont the store names, there or not; nothing when it names none.
    std::optional<std::filesystem::path> SoundFont() const;
    void KeepSoundFont(const std::filesystem::path& file);

  private:
    registry::Registry& reg_;
};

}  // namespace vornic
