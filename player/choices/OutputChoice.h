#pragma once
// The MIDI output: the menu's list of outputs (a click on the MIDI OUT label opens it too), the
// switch from one to another, and what happens when the one in use stops working. The output
// lives where the MIDI service keeps its choice.

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "platform/midi/MidiSettings.h"
#include "platform/midi/MidiSystem.h"
#include "player/choices/HeldNotes.h"
#include "player/choices/MenuChoice.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/MidiPort.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class Chrome;
class PL;
class SoundControls;

class OutputChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        PlayerState& state;
        PL& pl;
        midi::MidiSystem& midi;
        MidiPort& port;
        SoundControls& sound;
        HeldNotes& held;
        Chrome& chrome;
        MessageBoxes& boxes;
        midi::MidiSettings& kept;  // where the mapper's choice is kept
    };
    explicit OutputChoice(Parts parts) : p_(parts) {}

    // The MIDI OUT label opens the output list.
    void ConnectLabel();
    void Connect(Mnu& mnu) override;

    // Plays on the device of that name from now on: every held note stops first (as its key's
    // release would), the old device is reset and closed, the new one opened and given the
    // current instrument, and its name goes to the MIDI OUT label. It becomes the mapper's
    // choice once it plays: at once, or for the built-in synthesizer once its start in the
    // background has succeeded. A device that does not open gets a message, and the player goes
    // back to the output that played before, which stays the stored choice.
    bool SwitchOutput(const std::string& name);
    // The output that the last switch opened has started: it becomes the mapper's choice.
    void SwitchedOutputStarted(midi::HMIDIOUT handle);
    // The output that the last switch opened stopped working afterwards (the built-in
    // synthesizer, whose start failed on its worker): a message, and back to the output that
    // played before it, as when it does not open at all. False when no switch opened `handle`.
    bool SwitchedOutputFailed(midi::HMIDIOUT handle);
    // The output of the start went away after it had played (its JACK server stopped): there is
    // no output before it to go back to. The held notes stop, the output closes, a message says
    // so and the player goes on without an output until one is chosen from the list.
    void OutputLost(midi::HMIDIOUT handle);
    // The MIDI OUT label: the output list, below the label.
    void Label4_Click();

    // Told after each output has opened and got the instrument (its sounds are others).
    std::function<void()> onOpened;

  private:
    void FillOutputMenu(Mnu& mnu);
    bool OpenDevice(const std::string& name);
    // The device `name` has opened: it is shown and gets the instrument; `back` is where to go
    // should it fail. A switch's output (`keep`) becomes the stored choice once it plays.
    void Opened(const std::string& name, const std::string& back, bool keep);
    // Back to `back` after a switch that failed; with nothing to go back to, no output.
    void GoBack(const std::string& back);
    // `name` becomes the mapper's choice.
    void Keep(const std::string& name);

    Parts p_;
    midi::HMIDIOUT switched_ = 0;  // what the last switch opened
    bool starting_ = false;        // and it has not started yet, so it is not kept
    std::string beforeSwitch_;     // the output that played, and was kept, before it
    // What the store named before the last switch's output was kept.
    std::optional<std::string> replacedChoice_;
};

}  // namespace vornic
