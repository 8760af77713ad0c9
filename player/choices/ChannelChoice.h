#pragma once
// The MIDI channel, 1 to 16, that every message goes out on. It is kept under the Options key.

#include <QObject>
#include <functional>

#include "player/choices/HeldNotes.h"
#include "player/choices/MenuChoice.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/Output.h"
#include "player/engine/PlayerState.h"
#include "player/settings/OptionsStore.h"

namespace vornic {

class SoundControls;

class ChannelChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        PlayerState& state;
        Output& out;
        NoteEngine& engine;
        SoundControls& sound;
        HeldNotes& held;
        OptionsStore& kept;
    };
    explicit ChannelChoice(Parts parts) : p_(parts) {}

    void Connect(Mnu& mnu) override;
    void ShowChoices(Mnu& mnu) override;
    void Restore() override;
    void Save() override;

    // Channels 1 to 16; the notes of held keys stop on the old channel first.
    void SelectChannel(int channel);

    // Told before the channel changes (what one source holds at the device goes back to rest
    // on the old channel), and after it changed or was restored (the window shows it).
    std::function<void()> onChannelChanging;
    std::function<void()> onStateChanged;

  private:
    Parts p_;
};

}  // namespace vornic
