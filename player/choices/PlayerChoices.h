#pragma once
// The player's own choices in its popup menu, after the menu's own three items, as a whole: the
// MIDI output (a click on the MIDI OUT label opens that list too), the MIDI input, the SoundFont
// of the built-in synthesizer, a recording of what is played, the MIDI channel, the key mapping,
// the key maps with their editor, the velocity from the mouse's place on a key, and the key
// labels. Each concern is a MenuChoice of its own, built by PlayerParts with the parts it uses;
// this connects them when the window that owns the menu is made, lets each show what is chosen
// as the menu opens, and restores and saves them in the order they are listed.
//
// The input, the channel, the key choices and the key map in use are kept under the Options key
// when the program closes; the output and the SoundFont live where the MIDI service keeps them.

#include <QObject>
#include <vector>

#include "player/choices/MenuChoice.h"

namespace vornic {

class Chrome;

class PlayerChoices : public QObject {
  public:
    // The file dialogs the choices ask; tests answer them themselves.
    struct Dialogs {
        AskFile soundFont;  // starting on the SoundFont in use
        AskFile recording;  // suggesting a file name
        AskNumber tempo;    // the arpeggiator's, starting at the one in use
    };

    PlayerChoices(Chrome& chrome, std::vector<MenuChoice*> concerns)
        : chrome_(chrome), concerns_(std::move(concerns)) {}

    // The menu items are connected when the window that owns the menu is made.
    void Connect();

    // The stored choices, read once the window has loaded (before anything is sent) and written
    // when it closes.
    void Restore();
    void Save();
    // Once the first activation has restored the window's own settings.
    void AfterFirstActivation();

  private:
    Chrome& chrome_;
    std::vector<MenuChoice*> concerns_;
};

}  // namespace vornic
