#pragma once
// The SoundFont of the built-in synthesizer: the menu item that asks for one, and the change to
// it. It is kept where the synthesizer's settings are.

#include <QObject>
#include <filesystem>
#include <functional>

#include "platform/midi/MidiSystem.h"
#include "player/choices/MenuChoice.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/PlayerState.h"
#include "player/settings/SynthStore.h"

namespace vornic {

class PL;
class SoundControls;

class SoundFontChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        PlayerState& state;
        PL& pl;
        midi::MidiSystem& midi;
        SoundControls& sound;
        MessageBoxes& boxes;
        SynthStore& kept;
    };
    // `ask` empty: the desktop's file dialog.
    SoundFontChoice(Parts parts, AskFile ask);

    void Connect(Mnu& mnu) override;

    // Another SoundFont for the built-in synthesizer: it loads while the old one plays on, then
    // the current instrument is sent again, and it is kept as the synthesizer's SoundFont. A
    // file that is no SoundFont, or does not load, gets a message and the old one stays. With
    // another output in use it is only checked and kept, for when the synthesizer plays.
    void ChangeSoundFont(const std::filesystem::path& file);
    // The menu item: asks for the file, opening on the SoundFont in use.
    void AskAndChangeSoundFont();

    // Told when another SoundFont plays (its sounds are others).
    std::function<void()> onChanged;

  private:
    Parts p_;
    AskFile ask_;
};

}  // namespace vornic
