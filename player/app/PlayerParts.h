#pragma once
// The composition root: every part of the player, built and wired in one place. The program,
// the handler tests and the benchmarks all take their player from here; only what they pass in
// the options differs (the store, the MIDI devices, the lock file, the message boxes).
//
// The parts are built in the order of their declaration and go in the reverse order, so the
// handlers go before the window and the window before the MIDI service it plays on.

#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/instance/InstanceLock.h"
#include "platform/midi/MidiSystem.h"
#include "platform/registry/Registry.h"
#include "player/app/CommandLine.h"
#include "player/choices/ChannelChoice.h"
#include "player/choices/ControllersChoice.h"
#include "player/choices/HandsChoice.h"
#include "player/choices/HeldNotes.h"
#include "player/choices/InputChoice.h"
#include "player/choices/KeyChoices.h"
#include "player/choices/OutputChoice.h"
#include "player/choices/PlayerChoices.h"
#include "player/choices/PlayingChoices.h"
#include "player/choices/RecordingChoice.h"
#include "player/choices/SoundFontChoice.h"
#include "player/choices/SoundsChoice.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/MidiPort.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"
#include "player/engine/TimedPlayer.h"
#include "player/engine/TimingThread.h"
#include "player/handlers/AccessibleKeys.h"
#include "player/handlers/Chrome.h"
#include "player/handlers/Expression.h"
#include "player/handlers/KeyLabels.h"
#include "player/handlers/KeyMapEditor.h"
#include "player/handlers/KeyMaps.h"
#include "player/handlers/Keyboard.h"
#include "player/handlers/MidiInput.h"
#include "player/handlers/MouseKeys.h"
#include "player/handlers/NoteNames.h"
#include "player/handlers/PlayingStyle.h"
#include "player/handlers/ScaleKeys.h"
#include "player/handlers/Sliders.h"
#include "player/handlers/SoundControls.h"
#include "player/handlers/SoundingKeys.h"
#include "player/handlers/SplitKeys.h"
#include "player/lifecycle/Lifecycle.h"
#include "player/settings/PlayerSettings.h"
#include "player/window/PL.h"

namespace vornic {

// Message boxes drawn by the window toolkit.
class WindowMessageBoxes : public MessageBoxes {
  public:
    void Show(const std::string& text, const std::string& title, MsgIcon icon,
              const std::string& details) override;
};

// The releases' timer: a precise single-shot timer of the window system, on the engine's clock.
class WindowTimer : public ReleaseTimer {
  public:
    explicit WindowTimer(MonotonicClock& clock);
    ~WindowTimer() override;
    void WakeAt(std::chrono::nanoseconds when, std::function<void()> due) override;

  private:
    MonotonicClock& clock_;
    std::unique_ptr<QTimer> timer_;
    std::function<void()> due_;
};

struct PlayerParts {
    struct Options {
        registry::Registry* reg = nullptr;  // null: the user's store
        midi::MidiSystem::Options midi;
        std::filesystem::path lockFile = instance::InstanceLock::DefaultPath();
        MessageBoxes* boxes = nullptr;  // null: real message boxes
        // Ends the process at once with the given exit status; a test passes one that returns.
        std::function<void(int status)> endProgram;
        Chrome::Addresses addresses;
        PlayerChoices::Dialogs dialogs;  // empty: the desktop's file dialogs
        // What the command line chose for this run: --record, --output and --input.
        StartChoices startChoices;
        // The releases' clock and timer; null: the steady clock and the window system's timer
        // (a test moves time by hand). With a clock of the test's, the timed playing has no
        // thread either: the test runs it (timed.RunDue()).
        MonotonicClock* clock = nullptr;
        ReleaseTimer* timer = nullptr;
        // The pitch bend's timer, on that clock; null: the window system's.
        ReleaseTimer* bendTimer = nullptr;
    };

    // Builds every part and connects the handlers to the window's controls. The lifecycle's
    // own events (Load, Activate, QueryUnload) are left to the program.
    explicit PlayerParts(Options options);
    PlayerParts(const PlayerParts&) = delete;
    PlayerParts& operator=(const PlayerParts&) = delete;

    // What the command line chose for this run.
    const StartChoices startChoices;
    PlayerState state;
    registry::Registry& reg;
    // Every settings area, over the store; each part gets the areas it uses.
    PlayerSettings settings;
    WindowMessageBoxes windowBoxes;
    MessageBoxes& boxes;
    instance::InstanceLock lock;
    midi::MidiSystem midi;
    PL pl;
    PanelOfPL panelReadout;
    SteadyClock clock;
    WindowTimer timer;
    WindowTimer bendTimer;
    Output out;
    TimedPlayer timed;
    // Plays the strums and the arpeggiator in time; none when a test moves the clock.
    std::unique_ptr<TimingThread> timing;
    NoteEngine engine;
    MapperPort port;
    Sliders sliders;
    SoundControls sound;
    Keyboard keyboard;
    MouseKeys mouseKeys;
    MidiInput midiInput;
    KeyLabels keyLabels;
    NoteNames noteNames;
    KeyMaps keyMaps;
    KeyMapEditor keyMapEditor;
    SoundingKeys soundingKeys;
    SplitKeys splitKeys;
    ScaleKeys scaleKeys;
    AccessibleKeys accessibleKeys;
    Expression expression;
    PlayingStyle playingStyle;
    Lifecycle lifecycle;
    Chrome chrome;
    // The menu's own choices, one concern each, and the whole of them.
    HeldNotes heldNotes;
    OutputChoice outputChoice;
    InputChoice inputChoice;
    SoundFontChoice soundFontChoice;
    RecordingChoice recordingChoice;
    ChannelChoice channelChoice;
    KeyChoices keyChoices;
    PlayingChoices playingChoices;
    SoundsChoice soundsChoice;
    ControllersChoice controllersChoice;
    HandsChoice handsChoice;
    PlayerChoices choices;
};

}  // namespace vornic
