#pragma once
// The program's one MIDI output as the rest of the player sees it, by role: the windows only
// stop and close it; the lifecycle also runs the three start-up checks that open it.

#include <functional>
#include <vector>

#include "platform/instance/InstanceLock.h"
#include "platform/midi/MidiSystem.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class MidiOutput {
  public:
    virtual ~MidiOutput() = default;
    // Every sounding note on every channel stops; the port stays open. The strums and the
    // arpeggiator stop, and releases still waiting for their time are sent first.
    virtual void midiOutReset() = 0;
    virtual void midiOutClose() = 0;
};

class MidiPort : public MidiOutput {
  public:
    // The checks of ML: each shows its own message box when it fails.
    virtual bool CheckPrevInstance() = 0;
    virtual bool CheckMidiDevices() = 0;
    virtual bool OpenMidiOut() = 0;
};

// The port of the program: ML's checks over the MIDI service, the instance lock and the
// message boxes; the open mapper's handle lives in the state, the pending releases in the
// engine.
class MapperPort final : public MidiPort {
  public:
    MapperPort(PlayerState& state, midi::MidiSystem& midi, NoteEngine& engine,
               instance::InstanceLock& lock, MessageBoxes& boxes)
        : state_(state), midi_(midi), engine_(engine), lock_(lock), boxes_(boxes) {}

    bool CheckPrevInstance() override;
    bool CheckMidiDevices() override;
    bool OpenMidiOut() override;
    void midiOutReset() override;
    void midiOutClose() override;

    // Called after every reset (panic, an output switch, the close), for the sources that
    // keep something of their own at the device (a bend, a latch) to put it back to rest.
    void WhenReset(std::function<void()> listener) {
        resetListeners_.push_back(std::move(listener));
    }

  private:
    PlayerState& state_;
    midi::MidiSystem& midi_;
    NoteEngine& engine_;
    instance::InstanceLock& lock_;
    MessageBoxes& boxes_;
    std::vector<std::function<void()>> resetListeners_;
};

}  // namespace vornic
