/*
 * Builds a complete player for tests: the window, its sliders, sound controls and keyboard
 * handlers, and a note engine whose MIDI output lands in a vector. A test acts on the window or
 * the handlers, then compares the recorded words with those built by NoteOns and NoteOffs. The
 * constructor ends in a known start state with an empty record, so what a test reads was caused by
 * the test itself.
 */
#pragma once
// The main window with its real sound controls, sliders and keyboard handlers, playing into a
// memory device: what the handler tests and the key benchmark drive.

#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Pump.h"
#include "platform/midi/MemoryMidiOut.h"
#include "platform/midi/MidiSystem.h"
#include "player/engine/EngineTestSupport.h"
#include "player/engine/MidiMessages.h"
#include "player/engine/NoteEngine.h"
#include "player/window/Keyboard.h"
#include "player/window/PL.h"
#include "player/window/Sliders.h"
#include "player/window/SoundControls.h"

namespace vornic::test {

// QApplication keeps references to argc and argv, so they are static and outlive the call. The
// application is created on first use and shared by every player in the process, since Qt allows
// one instance at a time.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "vornic_handlers_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct WindowPump : EventPump {
    void DoEvents() override { forms::DoEvents(); }
};

struct HandlersPlayer {
    PlayerState state;
    // The three references below are shorthands into this object, which must therefore be declared
    // before them.
    MemoryMidi service{state};
    std::unique_ptr<registry::Registry>& reg = service.reg;
    std::shared_ptr<midi::MemoryMidiOut>& device = service.device;
    std::unique_ptr<midi::MidiSystem>& midi = service.midi;
    std::unique_ptr<PL> pl;
    std::unique_ptr<Sliders> sliders;
    std::unique_ptr<SoundControls> sound;
    std::unique_ptr<PanelOfPL> panel;
    WindowPump pump;
    SteadyClock clock;
    std::unique_ptr<NoteEngine> engine;
    std::unique_ptr<Keyboard> keyboard;

    explicit HandlersPlayer(const std::string& = {}) {
        // Qt needs an application before the first widget is constructed, so this comes before PL.
        // After that each part is built once the parts it is given exist.
        App();
        pl = std::make_unique<PL>();
        sliders = std::make_unique<Sliders>(*pl, *reg);
        sound = std::make_unique<SoundControls>(state, *pl, *midi, *sliders);
        panel = std::make_unique<PanelOfPL>(*pl);
        // The engine is given the pump and clock members, which are already constructed when this
        // body runs.
        engine = std::make_unique<NoteEngine>(NoteEngine{state, *midi, *panel, pump, clock});
        keyboard = std::make_unique<Keyboard>(state, *pl, *engine, *sound);
        sound->Connect();
        keyboard->Connect();
        StartUp();
    }

    // What the start-up leaves: both lists filled, entry 0 named by its label, octave button 4,
    // transposition 0, mode I, velocity 100, no release delay.
    void StartUp() {
        for (int i = 0; i < 128; ++i)
            pl->List1->AddItem(QString::asprintf("%03d - Instrument %d", i, i));
        for (const Chord& chord : ChordIntervals)
            pl->List2->AddItem(
                QString::fromUtf8(chord.name.data(), static_cast<qsizetype>(chord.name.size())));
        // The entry is selected first because the caption is taken from the list's current text.
        pl->List1->SetListIndex(0);
        pl->Label1->SetCaption(pl->List1->Text());
        pl->List2->SetListIndex(0);
        pl->Label2->SetCaption(pl->List2->Text());
        pl->List1->hide();
        pl->List2->hide();
        pl->Label3->SetCaption("0");
        sound->Image4_MouseUp(4);
        sound->Image8_MouseUp(0);
        state.Velocity = 100;
        state.SustainTime = 0;
        // Clearing comes last, so messages sent by the handlers called above are not counted as a
        // test's own.
        device->messages.clear();
    }

    // Parts are released before the ones they were constructed with: the keyboard before the sound
    // controls, those before the sliders, and the window after all three.
    ~HandlersPlayer() {
        keyboard.reset();
        sound.reset();
        sliders.reset();
        pl.reset();
    }

    const std::vector<uint32_t>& sent() const { return device->messages; }
    // Returns what was sent since the last take and leaves the device's record empty, so steps of
    // a test can be checked one by one. In contrast, sent() is a live view that keeps growing.
    std::vector<uint32_t> TakeSent() {
        std::vector<uint32_t> words;
        words.swap(device->messages);
        return words;
    }
    // isHidden reports the widget's own state, so this works even when the window is never shown;
    // isVisible would then be false throughout.
    bool Lit(int index) const { return !pl->SD(index)->isHidden(); }
};

// Words come out in the order given, so comparing them also checks the order of the notes. The
// default velocity equals the one StartUp sets.
inline std::vector<uint32_t> NoteOns(std::initializer_list<int> notes, int velocity = 100) {
    std::vector<uint32_t> words;
    for (int n : notes) words.push_back(NoteOnMessage(static_cast<uint8_t>(n), velocity));
    return words;
}

inline std::vector<uint32_t> NoteOffs(std::initializer_list<int> notes) {
    std::vector<uint32_t> words;
    for (int n : notes) words.push_back(NoteOffMessage(static_cast<uint8_t>(n)));
    return words;
}

}  // namespace vornic::test
