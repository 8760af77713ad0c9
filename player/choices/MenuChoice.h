#pragma once
// One concern of the player's own choices in its popup menu: the MIDI output, the MIDI input,
// the SoundFont, the recording, the channel, the keys. Each is built with the parts it uses, and
// PlayerChoices connects, shows, restores and saves them all.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "player/engine/MessageBoxes.h"

class QWidget;

namespace vornic::forms {
class Menu;
}

namespace vornic {

class Mnu;

class MenuChoice {
  public:
    virtual ~MenuChoice() = default;
    // Its menu items, once the window that owns the menu is made.
    virtual void Connect(Mnu& mnu) = 0;
    // Its check marks and captions say what is chosen now, as the menu opens.
    virtual void ShowChoices(Mnu&) {}
    // What it keeps between runs: read once the window has loaded (before anything is sent),
    // written when it closes. A value that is missing or unusable keeps the default.
    virtual void Restore() {}
    virtual void Save() {}
    // What it kept and puts in use only once the first activation has restored the window's
    // own settings (the instrument, the mode), after them.
    virtual void AfterFirstActivation() {}
};

// A file dialog a choice asks (tests answer it themselves): the file, or nothing when cancelled.
using AskFile = std::function<std::optional<QString>(QWidget* owner, const QString& start)>;
// A number asked the same way, starting at `value`.
using AskNumber = std::function<std::optional<int>(QWidget* owner, int value)>;

// A device name as a menu caption: an "&" in it is shown, not taken as an access key.
QString CaptionOf(const std::string& name);

// What is there but cannot be used now ("JACK (not answering)"), greyed at the end of a list.
void AddUnavailable(forms::Menu& menu, const std::vector<std::string>& names);

// Why a choice did not happen, in a message box.
void TellUser(MessageBoxes& boxes, const QString& text);

}  // namespace vornic
