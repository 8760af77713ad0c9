#pragma once
// The player's own choices in its popup menu, after the menu's own three items: the MIDI output
// (a click on the MIDI OUT label opens that list too), the MIDI input, the SoundFont of the
// built-in synthesizer, a recording of what is played, the MIDI channel, the key mapping, the key
// maps with their editor, the velocity from the mouse's place on a key, and the key labels. The
// input, the channel, the key choices and the key map in use are kept under the Options key when
// the program closes; the output and the SoundFont live where the MIDI service keeps them.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Menu.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/midi/MidiSystem.h"
#include "platform/registry/Registry.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/MidiPort.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/Output.h"
#include "player/engine/PlayerState.h"

class QWidget;

namespace vornic {

class Chrome;
class Keyboard;
class KeyLabels;
class MidiInput;
class KeyMapEditor;
class KeyMaps;
class Mnu;
class MouseKeys;
class PL;
class SoundControls;

class PlayerChoices : public QObject {
  public:
    // The file dialogs the choices ask; tests answer them themselves.
    struct Dialogs {
        std::function<std::optional<QString>(QWidget* owner, const QString& start)> soundFont;
        std::function<std::optional<QString>(QWidget* owner, const QString& suggested)> recording;
    };
    struct Parts {
        PlayerState& state;
        PL& pl;
        registry::Registry& reg;
        midi::MidiSystem& midi;
        Output& out;
        MidiPort& port;
        NoteEngine& engine;
        SoundControls& sound;
        Keyboard& keyboard;
        MouseKeys& mouseKeys;
        MidiInput& midiInput;
        KeyLabels& keyLabels;
        Chrome& chrome;
        MessageBoxes& boxes;
        KeyMaps& keyMaps;
        KeyMapEditor& keyMapEditor;
    };
    explicit PlayerChoices(Parts parts, Dialogs dialogs = {});

    // The MIDI OUT label opens the output list; the menu items are connected when the window
    // that owns the menu is made.
    void Connect();

    // The menu's actions.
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
    // Records everything sent from now on into `file`, starting with the current instrument
    // (unless the instrument's program change is about to be sent anyway, at start-up); a file
    // that cannot be written gets a message and nothing else changes.
    bool StartRecording(const std::filesystem::path& file, bool withInstrument = true);
    void StopRecording();
    // Channels 1 to 16; the notes of held keys stop on the old channel first.
    void SelectChannel(int channel);
    // Listens to the MIDI input of that name from now on (None: to none), and keeps the choice.
    // The notes the old input held are released first. One that does not open gets a message,
    // and the player goes back to the input it had.
    bool SelectInput(const std::string& name);
    // Opens the input the run starts with: `thisRun` (the command line's --input) when given,
    // else the stored choice, which stays as it is either way. One that is not there leaves a
    // warning and no input.
    void StartInput(const std::string& thisRun);
    // Another SoundFont for the built-in synthesizer: it loads while the old one plays on, then
    // the current instrument is sent again, and it is kept as the synthesizer's SoundFont. A
    // file that is no SoundFont, or does not load, gets a message and the old one stays. With
    // another output in use it is only checked and kept, for when the synthesizer plays.
    void ChangeSoundFont(const std::filesystem::path& file);
    // The menu items that ask for a file.
    void AskAndRecord();
    void AskAndChangeSoundFont();
    // The MIDI OUT label: the output list, below the label.
    void Label4_Click();
    // Plays the key map `id` (a map of the Keys menu); one that cannot be read gets a message,
    // and the map in use stays.
    bool ChooseKeyMap(const std::string& id);

    // The stored choices, read once the window has loaded (before anything is sent) and written
    // when it closes. A value that is missing or unusable keeps the default.
    void Restore();
    void Save();
    // The stored key map other than mode I and II, put in use once the first activation has
    // restored the mode (which the map then plays instead of). One that cannot be read leaves
    // the mode playing.
    void RestoreKeyMap();

    // Where a recording goes unless the user says otherwise: "Vornic YYYY-MM-DD HH-MM-SS.mid" in
    // the music folder, else in the home folder.
    static std::filesystem::path DefaultRecordingFile(const QDateTime& now);

    // Told before the channel changes (what one source holds at the device goes back to rest
    // on the old channel), and after the channel or the recording changed (the window shows
    // them).
    std::function<void()> onChannelChanging;
    std::function<void()> onStateChanged;

  private:
    void Connect(Mnu& mnu);
    void FillOutputMenu(Mnu& mnu);
    void FillInputMenu(Mnu& mnu);
    void FillKeyMapsMenu(Mnu& mnu);
    void ShowChoices(Mnu& mnu);
    void StopHeldNotes();
    bool OpenDevice(const std::string& name);
    // The device `name` has opened: it is shown and gets the instrument; `back` is where to go
    // should it fail. A switch's output (`keep`) becomes the stored choice once it plays.
    void Opened(const std::string& name, const std::string& back, bool keep);
    // Back to `back` after a switch that failed; with nothing to go back to, no output.
    void GoBack(const std::string& back);
    // `name` becomes the mapper's choice.
    void Keep(const std::string& name);
    void ChooseKeyMapping(keyboard::KeyMapping mapping);
    // Says a change to a screen reader; Tell shows a message box of what went wrong.
    void Announce(const QString& text);
    void Tell(const QString& text);

    Parts p_;
    Dialogs dialogs_;
    midi::HMIDIOUT switched_ = 0;  // what the last switch opened
    bool starting_ = false;        // and it has not started yet, so it is not kept
    std::string beforeSwitch_;     // the output that played, and was kept, before it
    // What the store named before the last switch's output was kept.
    std::optional<std::string> replacedChoice_;
    std::string storedInput_;   // the input kept under Options; empty for None
    std::string storedKeyMap_;  // read by Restore, for RestoreKeyMap
    std::vector<forms::MenuItem*> keyMapItems_;
};

}  // namespace vornic
