#pragma once
// The player's own choices in its popup menu, after the menu's own three items: the MIDI output
// (a click on the MIDI OUT label opens that list too), the SoundFont of the built-in
// synthesizer, a recording of what is played, the MIDI channel, the key mapping and the key
// labels. The channel, the mapping and the labels are kept under the Options key when the
// program closes; the output and the SoundFont live where the MIDI service keeps them.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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
        KeyLabels& keyLabels;
        Chrome& chrome;
        MessageBoxes& boxes;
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
    // Records everything sent from now on into `file`, starting with the current instrument
    // (unless the instrument's program change is about to be sent anyway, at start-up); a file
    // that cannot be written gets a message and nothing else changes.
    bool StartRecording(const std::filesystem::path& file, bool withInstrument = true);
    void StopRecording();
    // Channels 1 to 16; the notes of held keys stop on the old channel first.
    void SelectChannel(int channel);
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

    // The stored choices, read once the window has loaded (before anything is sent) and written
    // when it closes. A value that is missing or unusable keeps the default.
    void Restore();
    void Save();

    // Where a recording goes unless the user says otherwise: "Vornic YYYY-MM-DD HH-MM-SS.mid" in
    // the music folder, else in the home folder.
    static std::filesystem::path DefaultRecordingFile(const QDateTime& now);

  private:
    void Connect(Mnu& mnu);
    void FillOutputMenu(Mnu& mnu);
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
    void Tell(const QString& text);

    Parts p_;
    Dialogs dialogs_;
    midi::HMIDIOUT switched_ = 0;  // what the last switch opened
    bool starting_ = false;        // and it has not started yet, so it is not kept
    std::string beforeSwitch_;     // the output that played, and was kept, before it
    // What the store named before the last switch's output was kept.
    std::optional<std::string> replacedChoice_;
};

}  // namespace vornic
