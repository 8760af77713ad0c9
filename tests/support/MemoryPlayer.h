#pragma once
// The player of the composition root playing into a memory device, with a store, a lock file
// and message boxes of its own: what the handler tests, the program tests and the benchmarks
// drive.

#include <QString>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/memory/MemoryMidiIn.h"
#include "platform/midi/memory/MemoryMidiOut.h"
#include "player/app/Player.h"
#include "player/app/PlayerParts.h"
#include "player/engine/MidiMessages.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace vornic::test {

// Message boxes written down instead of shown.
struct RecordingBoxes : MessageBoxes {
    struct Box {
        std::string text, title;
        MsgIcon icon;
        std::string details;
    };
    std::vector<Box> shown;
    void Show(const std::string& text, const std::string& title, MsgIcon icon,
              const std::string& details) override {
        shown.push_back({text, title, icon, details});
    }
};

// The options of a player whose MIDI devices are `devices` (the first is the mapper's) and whose
// MIDI inputs are `inputs`, with its lock file in `folder`.
inline PlayerParts::Options MemoryOptions(
    registry::Registry& reg, std::vector<std::shared_ptr<midi::MidiOutDevice>> devices,
    const std::filesystem::path& folder, MessageBoxes& boxes, std::function<void(int)> endProgram,
    std::vector<std::shared_ptr<midi::MidiInDevice>> inputs = {}) {
    PlayerParts::Options o;
    o.reg = &reg;
    o.midi.builtInSynth = false;
    o.midi.alsa = false;
    o.midi.jack = false;
    o.midi.extraDevices = std::move(devices);
    o.midi.extraInputs = std::move(inputs);
    o.lockFile = folder / "vornic.lock";
    o.boxes = &boxes;
    o.endProgram = std::move(endProgram);
    o.addresses = {QStringLiteral("https://example.org/vornic"),
                   QStringLiteral("maker@example.org")};
    return o;
}

// Every part of the player, its handlers connected, but no lifecycle events: the test puts the
// window into the state the start-up leaves and drives the handlers itself.
struct MemoryPlayer {
    QApplication& app = App();  // before any widget
    // The releases' clock and timer when the test moves time by hand (EnginePlayer.h has both);
    // null: the window system's.
    MonotonicClock* const clock = nullptr;
    ReleaseTimer* const timer = nullptr;
    // The pitch bend's timer on that clock; null: the window system's.
    ReleaseTimer* const bendTimer = nullptr;
    TempDir dir{"vornic-player"};
    registry::Registry store{dir / "registry.db"};
    std::shared_ptr<midi::MemoryMidiOut> device = std::make_shared<midi::MemoryMidiOut>("Test");
    // A second output to switch to.
    std::shared_ptr<midi::MemoryMidiOut> second = std::make_shared<midi::MemoryMidiOut>("Second");
    // Two MIDI inputs to choose from (none is chosen at first).
    std::shared_ptr<midi::MemoryMidiIn> input = std::make_shared<midi::MemoryMidiIn>("Keys");
    std::shared_ptr<midi::MemoryMidiIn> otherInput = std::make_shared<midi::MemoryMidiIn>("Pads");
    RecordingBoxes boxes;
    int ends = 0;
    int lastStatus = -1;
    PlayerParts parts{WithTime(MemoryOptions(store, {device, second}, dir.path(), boxes,
                                             [this](int status) {
                                                 ++ends;
                                                 lastStatus = status;
                                             },
                                             {input, otherInput}))};

    PlayerState& state = parts.state;
    PL& pl = parts.pl;
    Sliders& sliders = parts.sliders;
    SoundControls& sound = parts.sound;
    PanelOfPL& panel = parts.panelReadout;
    Keyboard& keyboard = parts.keyboard;

    explicit MemoryPlayer(const std::string& = {}) {
        parts.port.OpenMidiOut();
        StartUp();
    }
    MemoryPlayer(MonotonicClock& manualClock, ReleaseTimer& manualTimer,
                 ReleaseTimer* manualBendTimer = nullptr)
        : clock(&manualClock), timer(&manualTimer), bendTimer(manualBendTimer) {
        parts.port.OpenMidiOut();
        StartUp();
    }

    // What the start-up leaves: both lists filled, entry 0 named by its label, octave button 4,
    // transposition 0, mode I, velocity 100, no release delay.
    void StartUp() {
        for (int i = 0; i < 128; ++i)
            pl.List1->AddItem(QString::asprintf("%03d - Instrument %d", i, i));
        for (const Chord& chord : ChordIntervals)
            pl.List2->AddItem(
                QString::fromUtf8(chord.name.data(), static_cast<qsizetype>(chord.name.size())));
        pl.List1->SetListIndex(0);
        pl.Label1->SetCaption(pl.List1->Text());
        pl.List2->SetListIndex(0);
        pl.Label2->SetCaption(pl.List2->Text());
        pl.List1->hide();
        pl.List2->hide();
        pl.Label3->SetCaption("0");
        sound.SelectOctave(4);
        sound.SelectLayout(0);
        state.Velocity = 100;
        state.SustainTime = 0;
        device->messages.clear();
    }

    const std::vector<uint32_t>& Sent() const { return device->messages; }
    std::vector<uint32_t> TakeSent() {
        std::vector<uint32_t> words;
        words.swap(device->messages);
        return words;
    }
    bool Lit(int index) const { return !pl.SD(index)->isHidden(); }

  private:
    PlayerParts::Options WithTime(PlayerParts::Options o) const {
        o.clock = clock;
        o.timer = timer;
        o.bendTimer = bendTimer;
        return o;
    }
};

// The whole program object on a memory device, in a folder of the test's: its own store is
// the one the test hands in, so two programs can share it.
struct MemoryProgram {
    std::shared_ptr<midi::MemoryMidiOut> device = std::make_shared<midi::MemoryMidiOut>("Test");
    RecordingBoxes boxes;
    int ends = 0;
    int lastStatus = -1;
    std::unique_ptr<Player> player;

    // `adjust` changes the options before the player is made (the command line's choices).
    MemoryProgram(registry::Registry& reg, const std::filesystem::path& folder,
                  const std::function<void(PlayerParts::Options&)>& adjust = {}) {
        App();
        PlayerParts::Options o = MemoryOptions(reg, {device}, folder, boxes, [this](int status) {
            ++ends;
            lastStatus = status;
        });
        if (adjust) adjust(o);
        player = std::make_unique<Player>(std::move(o));
    }
};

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
