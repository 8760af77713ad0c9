#pragma once
// The program object: owns the program-wide state, the MIDI service, the main window PL with
// its sliders, and every group of handlers, and wires PL's events to them. Two players can live
// side by side in a test, each with its own store, devices and lock.

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/instance/InstanceLock.h"
#include "platform/midi/MidiSystem.h"
#include "platform/registry/Registry.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"
#include "player/window/Chrome.h"
#include "player/window/Keyboard.h"
#include "player/window/Lifecycle.h"
#include "player/window/PL.h"
#include "player/window/Sliders.h"
#include "player/window/SoundControls.h"

namespace vornic {

// Message boxes drawn by the window toolkit.
class WindowMessageBoxes : public MessageBoxes {
  public:
    void Show(const std::string& text, const std::string& title, MsgIcon icon) override;
};

class Player : public LifecycleCalls {
  public:
    struct Options {
        registry::Registry* reg = nullptr;  // null: the user's store
        midi::MidiSystem::Options midi;
        std::filesystem::path lockFile = instance::InstanceLock::DefaultPath();
        MessageBoxes* boxes = nullptr;  // null: real message boxes
        // Ends the process at once; a test passes one that returns.
        std::function<void()> endProgram;
        Chrome::Addresses addresses;
    };

    explicit Player(Options options);
    ~Player() override;

    // Loads the main window (the start-up checks included) and shows it. False when a check
    // failed: the program has ended then, and no window was shown.
    bool Start();
    // A close request from the system: runs the shut-down like every other close.
    void RequestClose();

    PlayerState state;
    registry::Registry& reg;
    PL& pl() { return *pl_; }
    midi::MidiSystem& midi() { return *midi_; }
    SoundControls& sound() { return *sound_; }
    Keyboard& keyboard() { return *keyboard_; }
    Chrome& chrome() { return *chrome_; }
    Sliders& sliders() { return *sliders_; }
    Lifecycle& lifecycle() { return *lifecycle_; }

    // LifecycleCalls: the real parts.
    bool CheckPrevInstance() override;
    bool CheckMidiDevices() override;
    bool OpenMidiOut() override;
    void midiOutReset() override;
    void midiOutClose() override;
    void Image4_MouseUp(int index) override;
    void Image8_MouseUp(int index) override;
    void List1_MouseUp() override;
    void mVOL_OnScroll() override;
    void Sus_OnScroll() override;
    void ASelBackground1(Slider s, const std::string& path, int16_t topPos) override;
    void gRange(Slider s, const Variant& range) override;
    bool ASetValue(Slider s, const Variant& value) override;
    Variant BValue(Slider s) override;

  private:
    struct Pump : EventPump {
        void DoEvents() override;
    };
    vornic::Slider& SliderOf(Slider s);

    WindowMessageBoxes windowBoxes_;
    MessageBoxes& boxes_;
    instance::InstanceLock lock_;
    std::unique_ptr<midi::MidiSystem> midi_;
    std::unique_ptr<PL> pl_;
    std::unique_ptr<Sliders> sliders_;
    std::unique_ptr<SoundControls> sound_;
    std::unique_ptr<PanelOfPL> panel_;
    Pump pump_;
    SteadyClock clock_;
    std::unique_ptr<NoteEngine> engine_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Lifecycle> lifecycle_;
    std::unique_ptr<Chrome> chrome_;
    bool started_ = false;
};

}  // namespace vornic
