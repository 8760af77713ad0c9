#pragma once
// The player's own choices in the store, beside the window's settings, under
// HKLM\Software\Brennow Software\Vornic\Options: the MIDI channel (`Channel`: 1 to 16), the MIDI
// input (`MidiInput`: its name, or "None"), the choices of the Keys menu (KeyOptions.h) and those
// of the sounds (SoundOptions.h).

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/Registry.h"
#include "player/settings/KeyOptions.h"
#include "player/settings/SoundOptions.h"

namespace vornic {

class OptionsStore {
  public:
    static constexpr std::string_view kChannelValue = "Channel";
    static constexpr std::string_view kInputValue = "MidiInput";
    // What the input value says for no input.
    static constexpr std::string_view kNoInput = "None";

    explicit OptionsStore(registry::Registry& reg) : reg_(reg) {}

    // The channel, 1 to 16; nothing when it is missing or unusable.
    std::optional<int> Channel() const;
    void SetChannel(int channel);
    // The input's name; empty for none (missing, or "None").
    std::string Input() const;
    void SetInput(const std::string& name);
    KeyOptions Keys() const { return ReadKeyOptions(reg_); }
    void SetKeys(const KeyOptions& keys);
    SoundOptions Sounds() const { return ReadSoundOptions(reg_); }
    void SetSounds(const SoundOptions& sounds) { WriteSoundOptions(reg_, sounds); }

  private:
    registry::Registry& reg_;
};

}  // namespace vornic
