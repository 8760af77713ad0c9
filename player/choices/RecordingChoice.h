#pragma once
// The recording of what is played into a Standard MIDI File: the menu item that starts it (asking
// where) and, while it runs, stops it.

#include <QDateTime>
#include <QObject>
#include <filesystem>
#include <functional>

#include "platform/midi/MidiSystem.h"
#include "player/choices/MenuChoice.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/Output.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class PL;

class RecordingChoice : public QObject, public MenuChoice {
  public:
    struct Parts {
        PlayerState& state;
        PL& pl;
        midi::MidiSystem& midi;
        Output& out;
        MessageBoxes& boxes;
    };
    // `ask` empty: the desktop's file dialog.
    RecordingChoice(Parts parts, AskFile ask);

    void Connect(Mnu& mnu) override;
    void ShowChoices(Mnu& mnu) override;

    // Records everything sent from now on into `file`, starting with the current instrument
    // (unless the instrument's program change is about to be sent anyway, at start-up); a file
    // that cannot be written gets a message and nothing else changes.
    bool StartRecording(const std::filesystem::path& file, bool withInstrument = true);
    void StopRecording();
    // The menu item: asks where, suggesting DefaultRecordingFile.
    void AskAndRecord();

    // Where a recording goes unless the user says otherwise: "Vornic YYYY-MM-DD HH-MM-SS.mid" in
    // the music folder, else in the home folder.
    static std::filesystem::path DefaultRecordingFile(const QDateTime& now);

    // Told after the recording started or stopped (the window shows it).
    std::function<void()> onStateChanged;

  private:
    Parts p_;
    AskFile ask_;
};

}  // namespace vornic
