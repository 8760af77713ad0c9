// The whole player, built by its composition root on two memory devices with time moved by
// hand, played at random, and held to a model of its own that knows what must sound.
//
// The player is played as a user plays it: note and control keys of both layouts (and of every
// map that comes with the program, in the second run), the key sheet (F1) and the expression
// keys, the mouse on the on-screen keys (real mouse events, so the key sheet takes its clicks),
// a MIDI keyboard on the input on any of the sixteen channels, the release slider, the layout,
// octave, chord, transposition, channel, output and key mapping, panic, popups and the window
// losing the keyboard. After every step:
//   (a) the device in use sounds exactly the notes the model says, on the chosen channel, and
//       nothing else; the other device sounds nothing;
//   (b) no device hears a second note on of a (channel, note) before its note off;
//   (c) once everything is let go and the longest release has passed, nothing sounds, and
//       nothing is bent;
//   (d) a bend off the centre or a pedal down is heard only on the device in use, on the chosen
//       channel, and there as the player has them; a panic, a switch of output or of channel
//       leaves neither; the modulation, once moved, is heard there as it was put.
//
// The model (Model below) works out what sounds from what was done: which keys, mouse button
// and input notes are held and what each of them struck, from its own table of the chords, the
// octave and the transposition at each strike, and the release delays, on the test's clock. It
// reads the key maps as data (which key does what), never the engine's state.
//
// How a new feature adds itself to the model: a feature that changes which notes a strike sends
// (split, layer, a scale, a diatonic chord) changes Model::NotesOf, with a table of its own
// written here, not the engine's; one that times its notes (a strum, an arpeggiator) gives
// Sound::Strike notes that start later (Heard::from) and schedules what ends them in
// Sound::later_, which Advance runs on the test's clock like the releases; a new control that
// moves the panel adds a case to Model::RunControl; a new source of notes (another input) holds
// its notes under holder numbers of its own (kMouse, kInput). Then a step in
// RandomPlayer::PlayOneStep drives it, and the model's own tests of the feature come for free.
//
// The fixed seeds run every time, and one fresh seed besides; a failure names its seed (set
// VORNIC_PLAYING_SEED to it to play that seed alone), the step, and the steps that led there.

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QMouseEvent>
#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/forms/Twips.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/keypositions/KeyPositions.h"
#include "player/handlers/Expression.h"
#include "player/keylayouts/KeyLayouts.h"
#include "player/resources/PLDescription.h"
#include "player/window/HelpSheet.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using namespace std::chrono_literals;
namespace vk = keyboard::vk;
using Time = std::chrono::nanoseconds;

// The chords as the chord list orders them, each as the semitones it adds to its root: written
// out here, apart from the engine's table, so that a wrong row there shows. The diatonic types
// play the root alone without a scale, and the steps choose none.
const std::array<std::vector<int>, 13> kChords = {{
    {0},                // Note
    {0, 4, 7, 12},      // Major
    {0, 3, 7, 12},      // Minor
    {0, 4, 7, 11},      // Major 7th
    {0, 3, 7, 10},      // Minor 7th
    {0, 3, 6, 10},      // Minor 7th-5
    {0, 3, 6, 9},       // Diminished
    {0, 4, 7, 10},      // Dominant 7th
    {0, 4, 7, 11, 14},  // Major 9th
    {0, 3, 7, 10, 14},  // Minor 9th
    {0, 12},            // Octave
    {0},                // Diatonic triad, without a scale
    {0},                // Diatonic 7th, without a scale
}};
constexpr int kLastChord = static_cast<int>(kChords.size()) - 1;

// What the model knows of the sound: the notes each holder holds, and what still rings after
// its holder let go, on the test's clock.
class Sound {
  public:
    // A note struck, sounding from `from` (a strike's notes sound at once; a strum's would not).
    struct Heard {
        int note;
        Time from;
    };

    // `holder` strikes `notes` (0-127; others are never sent): its own release still ringing
    // ends first, so it cannot cut the new notes.
    void Strike(int holder, const std::vector<int>& notes, Time now) {
        std::erase_if(rings_, [holder](const Ring& r) { return r.holder == holder; });
        for (int note : notes)
            if (note >= 0 && note <= 127) holds_[holder].push_back({note, now});
    }
    // `holder` lets go: what it struck rings on for `delay`, then stops.
    void Release(int holder, Time now, Time delay) {
        const auto it = holds_.find(holder);
        if (it == holds_.end()) return;
        if (delay > 0ns) rings_.push_back({holder, std::move(it->second), now + delay});
        holds_.erase(it);
    }
    // A reset: everything stops, and what held it is forgotten.
    void Silence() {
        holds_.clear();
        rings_.clear();
        later_.clear();
    }
    // What falls due by `now` happens, in the order it falls due.
    void Advance(Time now) {
        std::erase_if(rings_, [now](const Ring& r) { return r.until <= now; });
        while (!later_.empty() && later_.begin()->first <= now) {
            auto what = std::move(later_.begin()->second);
            later_.erase(later_.begin());
            what();
        }
    }
    std::bitset<128> Sounding(Time now) const {
        std::bitset<128> on;
        for (const auto& [holder, heard] : holds_)
            for (const Heard& h : heard)
                if (h.from <= now) on[h.note] = true;
        for (const Ring& ring : rings_)
            for (const Heard& h : ring.heard)
                if (h.from <= now) on[h.note] = true;
        return on;
    }
    bool Rings() const { return !rings_.empty(); }

  private:
    struct Ring {
        int holder;
        std::vector<Heard> heard;
        Time until;
    };
    std::map<int, std::vector<Heard>> holds_;
    std::vector<Ring> rings_;
    // What a feature schedules on the clock (a strum's later notes): run by Advance.
    std::multimap<Time, std::function<void()>> later_;
};

// The holders of the notes besides the computer keys (by their key codes).
constexpr int kMouse = 0x10000;  // + the on-screen key
constexpr int kInput = 0x20000;  // + the note

// The player as the model sees it: the panel, the maps and what is held of each.
class Model {
  public:
    using MapSource = std::function<KeyMap(const std::string& id)>;
    explicit Model(MapSource maps) : maps_(std::move(maps)) {
        slots_[kModeI].map = maps_(std::string(kModeIMapId));
        slots_[kModeII].map = maps_(std::string(kModeIIMapId));
    }

    // The panel.
    int octaveButton = 4;
    int transposition = 0;
    int chord = 0;  // -1: none selected
    Time release = 0ns;
    int channel = 0;
    bool modeII = false;
    // The key sheet and its pages, as many as the sheet says it has when it opens.
    bool sheetOpen = false;
    int sheetPage = 0;
    std::function<int()> sheetPages;

    Sound sound;
    Time now = 0ns;

    // The notes a strike of on-screen key `index`, or of a MIDI note `root` as it stands, sends.
    std::vector<int> NotesOf(int root) const {
        std::vector<int> notes;
        if (chord < 0) return notes;
        for (int interval : kChords[static_cast<size_t>(chord)])
            notes.push_back(root + interval + transposition);
        return notes;
    }
    int RootOfKey(int index) const { return index + 36 + (octaveButton - 3) * 12; }

    const KeyMap& MapInUse() const { return slots_[SlotInUse()].map; }
    bool OtherInUse() const { return other_; }

    // The computer keyboard.
    void KeyDown(int16_t code) {
        const bool repeat = !down_.insert(code).second;
        if (closing_.contains(code)) return;
        if (sheetOpen) {
            if (repeat) return;
            closing_.insert(code);
            if (RunsHelp(code) && sheetPage + 1 < Pages()) {
                ++sheetPage;
                return;
            }
            sheetOpen = false;
            return;
        }
        Slot& slot = slots_[SlotInUse()];
        const KeyMapEntry* entry = slot.map.Find(code);
        if (!entry) {
            if (const auto control = ExpressionOf(code)) {
                expressionKeys_.insert(code);
                PressExpression(*control);
            }
            return;
        }
        const KeyAction action = entry->action;
        switch (action.kind) {
            case KeyAction::Kind::Nothing:
                return;
            case KeyAction::Kind::Control:
                RunControl(action, code);
                return;
            case KeyAction::Kind::Key:
            case KeyAction::Kind::Note:
            case KeyAction::Kind::Chord:
                if (!slot.held.insert(code).second) return;  // a repeat of a key held here
                if (action.kind != KeyAction::Kind::Key) {
                    std::vector<int> notes(action.notes.begin(), action.notes.end());
                    sound.Strike(code, notes, now);
                } else if (chord >= 0) {
                    sound.Strike(code, NotesOf(RootOfKey(action.index)), now);
                }
                return;
        }
    }

    void KeyUp(int16_t code) {
        down_.erase(code);
        if (closing_.erase(code)) return;
        if (const auto control = ExpressionOf(code);
            control && (expressionKeys_.erase(code) || !MapInUse().Find(code)))
            expressionHeld_.erase(*control);
        if (const auto held = heldControls_.find(code); held != heldControls_.end()) {
            expressionHeld_.erase(held->second);
            heldControls_.erase(held);
        }
        for (Slot& slot : slots_) slot.held.erase(code);
        sound.Release(code, now, release);
    }

    // The keyboard went away (a popup, a dialog, another window, a change of the mapping or of
    // the map in use): every key held lets go.
    void ReleaseHeldKeys() {
        down_.clear();
        closing_.clear();
        heldControls_.clear();
        expressionKeys_.clear();
        expressionHeld_.clear();
        for (int s : {kModeI, kModeII, kOther}) ReleaseSlot(s);
    }
    void WindowDeactivated() {
        sheetOpen = false;
        ReleaseHeldKeys();
    }

    // The mode buttons, and the maps chosen in the Keys menu.
    void SelectLayout(int mode) {
        modeII = mode == 1;
        if (other_) {
            ReleaseSlot(kOther);
            other_ = false;
        }
    }
    void ChooseMap(const std::string& id) {
        KeyMap map = maps_(id);
        if (id == kModeIMapId || id == kModeIIMapId) {
            const int mode = id == kModeIIMapId ? 1 : 0;
            ReleaseSlot(mode == 1 ? kModeII : kModeI);
            slots_[mode == 1 ? kModeII : kModeI].map = std::move(map);
            SelectLayout(mode);
            return;
        }
        ReleaseHeldKeys();
        slots_[kOther].map = std::move(map);
        other_ = true;
    }

    // The mouse on the on-screen keys (-1: off them).
    void MouseDown(int key) {
        if (sheetOpen) {  // the click closes the sheet and does nothing else
            sheetOpen = false;
            return;
        }
        if (key < 0) return;
        dragging_ = true;
        MousePress(key);
    }
    void MouseMove(int key) {
        if (!dragging_ || key == mouseKey_) return;
        MouseLetGoOfKey();
        if (key >= 0) MousePress(key);
    }
    void MouseUp() {
        if (!dragging_) return;
        MouseLetGo();
    }
    void MouseLetGo() {
        dragging_ = false;
        MouseLetGoOfKey();
    }

    // The MIDI input: every channel's note is the one note.
    void InputNoteOn(int note) {
        inputHeld_[static_cast<size_t>(note)] = true;
        if (chord >= 0) sound.Strike(kInput + note, NotesOf(note), now);
    }
    void InputNoteOff(int note) {
        if (!inputHeld_[static_cast<size_t>(note)]) return;
        inputHeld_[static_cast<size_t>(note)] = false;
        sound.Release(kInput + note, now, release);
    }
    void InputReleaseAll() {
        for (int note = 0; note < 128; ++note) InputNoteOff(note);
    }

    // Panic: the input lets go, and the reset stops everything; the keys stay held.
    void Panic() {
        InputReleaseAll();
        sound.Silence();
    }
    // A switch of output or channel: every source lets go, then everything stops.
    void StopEverything() {
        ReleaseHeldKeys();
        MouseLetGo();
        InputReleaseAll();
        sound.Silence();
    }

    bool AnythingHeld() const {
        return dragging_ || std::ranges::any_of(inputHeld_, [](bool b) { return b; }) ||
               std::ranges::any_of(slots_, [](const Slot& s) { return !s.held.empty(); });
    }

  private:
    enum { kModeI, kModeII, kOther };
    struct Slot {
        KeyMap map;
        std::set<int16_t> held;  // its note keys held down
    };

    int SlotInUse() const { return other_ ? kOther : modeII ? kModeII : kModeI; }
    int Pages() const { return sheetPages ? sheetPages() : 1; }

    void ReleaseSlot(int s) {
        const std::set<int16_t> held = std::exchange(slots_[static_cast<size_t>(s)].held, {});
        for (int16_t code : held) {
            for (Slot& slot : slots_) slot.held.erase(code);
            if (const auto h = heldControls_.find(code); h != heldControls_.end()) {
                expressionHeld_.erase(h->second);
                heldControls_.erase(h);
            }
            sound.Release(code, now, release);
        }
    }

    // The expression control the key runs where a map is silent about it.
    static std::optional<ControlAction> ExpressionOf(int16_t code) {
        for (const ExpressionKey& key : ExpressionKeys())
            if (key.keyCode == code)
                return static_cast<ControlAction>(static_cast<int>(ControlAction::BendUp) +
                                                  static_cast<int>(key.control));
        return std::nullopt;
    }
    bool RunsHelp(int16_t code) const {
        if (const KeyMapEntry* entry = MapInUse().Find(code))
            return entry->action == KeyAction::Control(ControlAction::Help);
        return ExpressionOf(code) == ControlAction::Help;
    }
    void PressExpression(ControlAction control) {
        // Of the expression controls only the sheet changes what the keys do; it opens on a
        // press, not on the repeats of its key.
        const bool repeat = !expressionHeld_.insert(control).second;
        if (control == ControlAction::Help && !repeat) {
            sheetOpen = true;
            sheetPage = 0;
        }
    }

    void RunControl(const KeyAction& action, int16_t code) {
        using A = ControlAction;
        switch (action.control) {
            case A::PreviousChord:
                if (chord - 1 >= 0) --chord;
                return;
            case A::NextChord:
                if (chord + 1 <= kLastChord) ++chord;
                return;
            case A::PitchUp:
                ++transposition;
                return;
            case A::PitchDown:
                --transposition;
                return;
            case A::Octave:
                octaveButton = action.argument;
                return;
            case A::SwitchLayout:
                SelectLayout(other_ ? (modeII ? 1 : 0) : (modeII ? 0 : 1));
                return;
            case A::ModeI:
                SelectLayout(0);
                return;
            case A::ModeII:
                SelectLayout(1);
                return;
            case A::Panic:
                Panic();
                return;
            case A::SustainPedal:
                heldControls_[code] = A::SustainPedal;
                return;
            case A::PreviousInstrument:
            case A::NextInstrument:
                return;
            default:  // the expression controls of a map's own keys
                heldControls_[code] = action.control;
                PressExpression(action.control);
                return;
        }
    }

    void MousePress(int key) {
        mouseKey_ = key;
        if (chord >= 0) sound.Strike(kMouse + key, NotesOf(RootOfKey(key)), now);
    }
    void MouseLetGoOfKey() {
        if (mouseKey_ < 0) return;
        sound.Release(kMouse + mouseKey_, now, release);
        mouseKey_ = -1;
    }

    MapSource maps_;
    std::array<Slot, 3> slots_;
    bool other_ = false;
    std::set<int16_t> down_;     // the keys the player took to be down
    std::set<int16_t> closing_;  // keys whose press closed the sheet
    std::set<int16_t> expressionKeys_;
    std::set<ControlAction> expressionHeld_;
    std::map<int16_t, ControlAction> heldControls_;
    bool dragging_ = false;
    int mouseKey_ = -1;
    std::array<bool, 128> inputHeld_{};
};

// What one device has heard: the notes that sound on it now, by channel, and the first note on
// that came while its note still sounded.
struct Heard {
    const midi::MemoryMidiOut* device;
    size_t read = 0;
    std::array<std::bitset<128>, 16> on{};
    std::array<int, 16> bend;
    std::bitset<16> pedal;
    std::array<int, 16> modulation;  // -1: none heard
    std::string unbalanced;

    explicit Heard(const midi::MemoryMidiOut* d) : device(d) {
        bend.fill(kPitchBendCentre);
        modulation.fill(-1);
    }

    void TakeIn() {
        const auto& words = device->messages;
        for (; read < words.size(); ++read) {
            const uint32_t w = words[read];
            const int kind = w & 0xF0, channel = w & 0x0F, data1 = (w >> 8) & 0x7F;
            const int data2 = (w >> 16) & 0x7F;
            if (kind == 0x90 && data2 > 0) {
                if (on[channel][data1] && unbalanced.empty())
                    unbalanced = "note " + std::to_string(data1) + " on channel " +
                                 std::to_string(channel + 1) + " went on again before its note off";
                on[channel][data1] = true;
            } else if (kind == 0x90 || kind == 0x80) {
                on[channel][data1] = false;
            } else if (kind == 0xB0 && (data1 == 123 || data1 == 120)) {
                on[channel].reset();
            } else if (kind == 0xB0 && data1 == 64) {
                pedal[channel] = data2 >= 64;
            } else if (kind == 0xB0 && data1 == 1) {
                modulation[channel] = data2;
            } else if (kind == 0xE0) {
                bend[channel] = data1 | data2 << 7;
            }
        }
    }
};

std::string NotesIn(const std::bitset<128>& notes) {
    std::string text;
    for (int n = 0; n < 128; ++n)
        if (notes[n]) text += (text.empty() ? "" : " ") + std::to_string(n);
    return text.empty() ? "none" : text;
}

class RandomPlayer {
  public:
    // With `everyMap`, the steps choose among all the maps that come with the program (through
    // the Keys menu's road) where they would choose mode I or II, and press their keys too.
    explicit RandomPlayer(uint32_t seed, bool everyMap = false)
        : seed_(seed), random_(seed), everyMap_(everyMap), model_([this](const std::string& id) {
              std::optional<KeyMap> map = p_.parts.keyMaps.Load(id).map;
              return map ? *map : KeyMap{};
          }) {
        heard_.emplace_back(p_.device.get());
        heard_.emplace_back(p_.second.get());
        for (const KeyLayout* layout : {&kModeI, &kModeII}) {
            for (const NoteKey& key : layout->noteKeys) keys_.insert(key.keyCode);
            for (const ControlKey& key : layout->controlKeys) keys_.insert(key.keyCode);
        }
        for (int16_t code : {vk::kSpace, vk::kEscape, vk::kLeftShift, vk::kRightShift})
            keys_.insert(code);
        // The keys of timed playing (the arpeggiator, its latch and the tap tempo) wait for the
        // model to know timed notes (see the top of this file).
        for (const ExpressionKey& key : ExpressionKeys())
            if (key.control != ExpressionControl::Arpeggiator &&
                key.control != ExpressionControl::ArpLatch &&
                key.control != ExpressionControl::TapTempo)
                keys_.insert(key.keyCode);
        if (everyMap_)
            for (const KeyMapFile& file : p_.parts.keyMaps.List()) {
                mapIds_.push_back(file.id);
                if (const auto map = p_.parts.keyMaps.Load(file.id).map)
                    for (const KeyMapEntry& entry : map->entries) keys_.insert(entry.keyCode);
            }
        keyList_.assign(keys_.begin(), keys_.end());
        p_.sliders.Sus.SetRange(Variant::Int32(250000));
        // The velocity slider where the velocity is, as the start-up leaves them: F11 and F12
        // step the slider.
        p_.sliders.mVOL.SetRange(Variant::Int32(127000));
        p_.sliders.mVOL.ASetValue(Variant::Int32(p_.state.Velocity * 1000));
        p_.pl.show();  // the key sheet shows on a shown window only
        inputOpen_ = p_.parts.inputChoice.SelectInput("Keys");
        model_.octaveButton = 4;
        model_.chord = p_.pl.List2->ListIndex();
        model_.sheetPages = [this] { return p_.parts.expression.Sheet()->Pages(); };
        model_.now = clock_.now;
    }

    bool Ready() const { return p_.sliders.Sus.IsCreated() && inputOpen_; }

    // Mode I and mode II play what their files say (a map of the program's own tables has no
    // line numbers); empty when they do, else what is wrong.
    std::string ModesPlayFromTheirFiles() const {
        for (const bool modeII : {false, true}) {
            const KeyMap& map = p_.keyboard.ModeMap(modeII);
            const auto fromFile = [](const KeyMapEntry& e) { return e.line > 0; };
            if (map.entries.empty() || !std::ranges::all_of(map.entries, fromFile))
                return "mode " + std::string(modeII ? "II" : "I") + " plays no map file";
        }
        return {};
    }
    const std::vector<std::string>& MapIds() const { return mapIds_; }

    // Plays `steps` random steps, then lets go of everything; false at the first broken rule,
    // which is reported.
    bool Run(int steps) {
        for (step_ = 0; step_ < steps; ++step_) {
            Remember(PlayOneStep());
            if (!Check()) return false;
            // Now and then, when nothing is held, the longest release is waited out.
            if (held_.empty() && !mouseButton_ && !model_.AnythingHeld() && Chance(5) &&
                !QuietAfterTheLongestRelease())
                return false;
        }
        LetGoOfEverything();
        return Check() && QuietAfterTheLongestRelease();
    }

  private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int percent) { return Pick(100) < percent; }

    void Remember(const std::string& what) {
        recent_.push_back(std::to_string(step_) + ": " + what);
        if (recent_.size() > 40) recent_.pop_front();
    }

    Heard& InUse() {
        return p_.parts.midi.NameOf(p_.state.hMidiOut) == "Second" ? heard_[1] : heard_[0];
    }

    // Moves the clock on by a short, a longer or a long while; the releases due go out (and in
    // the model, fall due).
    void LetTimePass() {
        const int roll = Pick(100);
        const int ms = roll < 70 ? Pick(30) : roll < 95 ? 30 + Pick(600) : 600 + Pick(2500);
        MoveClock(std::chrono::milliseconds(ms));
    }
    void MoveClock(Time by) {
        const Time end = clock_.now + by;
        for (;;) {
            test::ManualTimer* next = nullptr;
            for (test::ManualTimer* t : {&timer_, &bendTimer_})
                if (t->when && *t->when <= end && (!next || *t->when < *next->when)) next = t;
            if (!next) break;
            next->Fire(clock_);
        }
        clock_.now = end;
        model_.now = end;
        model_.sound.Advance(end);
    }

    static std::string Key(int code) {
        static const std::map<int, std::string> names = {{vk::kSpace, "Space"},
                                                         {vk::kEscape, "Esc"},
                                                         {vk::kLeftShift, "left Shift"},
                                                         {vk::kRightShift, "right Shift"},
                                                         {vk::kHome, "Home"},
                                                         {vk::kEnd, "End"},
                                                         {vk::kInsert, "Insert"},
                                                         {vk::kDelete, "Delete"},
                                                         {vk::kCapsLock, "Caps Lock"},
                                                         {33, "Page Up"},
                                                         {34, "Page Down"},
                                                         {37, "Left"},
                                                         {38, "Up"},
                                                         {39, "Right"},
                                                         {40, "Down"}};
        if (auto it = names.find(code); it != names.end()) return it->second;
        if (code >= 112 && code <= 123) return "F" + std::to_string(code - 111);
        if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
            return std::string(1, static_cast<char>(code));
        return std::string(keyboard::NameOfKeyCode(static_cast<int16_t>(code)));
    }

    // The mouse, as the window system hands it over: events on the window, in pixels.
    void Mouse(QEvent::Type type, int key, bool held) {
        float x = 300, y = 300;  // off the keys
        if (key >= 0) {
            const resources::KeyArea& a = resources::PLKeyAreas()[static_cast<size_t>(key)];
            x = a.left + a.width / 2;
            y = a.blackKey ? a.top + a.height / 2 : a.top + a.height - 120;
        }
        const QPointF at(x / forms::TwipsPerPixelX(), y / forms::TwipsPerPixelY());
        QMouseEvent event(type, at, p_.pl.mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&p_.pl, &event);
    }

    std::string PlayOneStep() {
        LetTimePass();
        Keyboard& keyboard = p_.keyboard;
        SoundControls& sound = p_.sound;
        const int roll = Pick(1000);
        if (roll < 300) {  // a key goes down (again, if it is down: a repeat)
            const int code = keyList_[static_cast<size_t>(Pick(static_cast<int>(keyList_.size())))];
            held_.insert(code);
            model_.KeyDown(static_cast<int16_t>(code));
            keyboard.Picture1_KeyDown(static_cast<int16_t>(code));
            return "key down " + Key(code);
        }
        if (roll < 540) {  // a key that is down goes up; now and then one that is not
            int code = keyList_[static_cast<size_t>(Pick(static_cast<int>(keyList_.size())))];
            if (!held_.empty() && !Chance(5)) {
                auto it = held_.begin();
                std::advance(it, Pick(static_cast<int>(held_.size())));
                code = *it;
            }
            held_.erase(code);
            model_.KeyUp(static_cast<int16_t>(code));
            keyboard.Picture1_KeyUp(static_cast<int16_t>(code));
            return "key up " + Key(code);
        }
        if (roll < 680) {  // the mouse
            const int target = Chance(10) ? -1 : Pick(30);
            const std::string where = target < 0 ? "off the keys" : "key " + std::to_string(target);
            if (!mouseButton_) {
                mouseButton_ = true;
                model_.MouseDown(target);
                Mouse(QEvent::MouseButtonPress, target, true);
                return "mouse down on " + where;
            }
            if (Chance(35)) {
                mouseButton_ = false;
                model_.MouseUp();
                Mouse(QEvent::MouseButtonRelease, target, false);
                return "mouse up on " + where;
            }
            model_.MouseMove(target);
            Mouse(QEvent::MouseMove, target, true);
            return "mouse glides to " + where;
        }
        if (roll < 800) {  // a MIDI keyboard on the input, on any channel
            const int channel = Pick(16);
            const auto word = [channel](int status, int note, int velocity) {
                return static_cast<uint32_t>(status | channel | note << 8 | velocity << 16);
            };
            if (!inputHeld_.empty() && Chance(45)) {
                auto it = inputHeld_.begin();
                std::advance(it, Pick(static_cast<int>(inputHeld_.size())));
                const int note = *it;
                inputHeld_.erase(it);
                model_.InputNoteOff(note);
                const bool asNoteOn = Chance(30);  // a note on of velocity 0 is a note off
                p_.input->Play(asNoteOn ? word(0x90, note, 0) : word(0x80, note, 64));
                return "input note off " + std::to_string(note) + " on channel " +
                       std::to_string(channel + 1);
            }
            const int note = Chance(5) ? Pick(128) : 36 + Pick(48);
            inputHeld_.insert(note);
            model_.InputNoteOn(note);
            p_.input->Play(word(0x90, note, 1 + Pick(127)));
            return "input note on " + std::to_string(note) + " on channel " +
                   std::to_string(channel + 1);
        }
        if (roll < 840) {  // the release slider
            const int value = Chance(30) ? 0 : Pick(250001);
            p_.sliders.Sus.ASetValue(Variant::Int32(value));
            sound.Sus_OnScroll();
            model_.release = std::chrono::milliseconds(
                static_cast<int64_t>(std::nearbyint(value / 100.0)));  // halves to even
            return "release " + std::to_string(value) + " (" +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::milliseconds>(model_.release)
                           .count()) +
                   " ms)";
        }
        if (roll < 860 && everyMap_) {
            const std::string& id =
                mapIds_[static_cast<size_t>(Pick(static_cast<int>(mapIds_.size())))];
            const auto failed = p_.parts.keyMaps.Choose(id);
            if (!failed) model_.ChooseMap(id);
            return "key map " + id + (failed ? " (" + *failed + ")" : "");
        }
        if (roll < 860) {
            const int mode = Pick(2);
            model_.SelectLayout(mode);
            sound.SelectLayout(mode);
            return mode ? "mode II" : "mode I";
        }
        if (roll < 880) {
            const int octave = Pick(9);
            model_.octaveButton = octave;
            sound.SelectOctave(octave);
            return "octave button " + std::to_string(octave);
        }
        if (roll < 900) {
            const int chord = Pick(kLastChord + 2) - 1;
            model_.chord = chord;
            p_.pl.List2->SetListIndex(chord);
            sound.List2_MouseUp();
            return "chord " + std::to_string(chord);
        }
        if (roll < 925) {
            if (Chance(50)) {
                ++model_.transposition;
                sound.PitchUp();
                return "transpose up";
            }
            --model_.transposition;
            sound.PitchDown();
            return "transpose down";
        }
        if (roll < 935) {
            const int channel = 1 + Pick(16);
            if (channel != model_.channel + 1) {
                model_.StopEverything();
                model_.channel = channel - 1;
                inputHeld_.clear();
                mustRest_ = true;
            }
            p_.parts.channelChoice.SelectChannel(channel);
            return "channel " + std::to_string(channel);
        }
        if (roll < 945) {
            const bool toSecond = Chance(50);
            p_.second->refuseOpen = Chance(30);
            const std::string name = toSecond ? "Second" : "Test";
            if (name != p_.parts.midi.NameOf(p_.state.hMidiOut)) {
                model_.StopEverything();
                inputHeld_.clear();
                mustRest_ = true;
            }
            p_.parts.outputChoice.SwitchOutput(name);
            return "output " + name + (p_.second->refuseOpen ? " (Second refuses)" : "");
        }
        if (roll < 952) {
            model_.Panic();
            inputHeld_.clear();
            mustRest_ = true;
            sound.Panic();
            return "panic";
        }
        if (roll < 962) {  // a popup (the menu, a list) takes the keyboard
            model_.ReleaseHeldKeys();
            held_.clear();  // their releases go to the popup
            QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
            QCoreApplication::sendEvent(p_.pl.Picture1, &out);
            return "a popup opens and closes";
        }
        if (roll < 970) {  // another window takes the keyboard, and gives it back
            model_.WindowDeactivated();
            held_.clear();
            QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&p_.pl, &deactivate);
            QCoreApplication::sendEvent(&p_.pl, &activate);
            return "another window has the keyboard for a while";
        }
        // The key mapping: a change releases the held keys (they ring on for their release).
        const bool toLetter = keyboard.Mapping() == keyboard::KeyMapping::ByPosition;
        model_.ReleaseHeldKeys();
        keyboard.SetKeyMapping(toLetter ? keyboard::KeyMapping::ByLetter
                                        : keyboard::KeyMapping::ByPosition);
        return toLetter ? "keys by letter" : "keys by position";
    }

    void LetGoOfEverything() {
        for (int code : std::set<int>(held_)) {
            model_.KeyUp(static_cast<int16_t>(code));
            p_.keyboard.Picture1_KeyUp(static_cast<int16_t>(code));
            Remember("key up " + Key(code) + " (the end)");
        }
        held_.clear();
        if (mouseButton_) {
            model_.MouseUp();
            Mouse(QEvent::MouseButtonRelease, -1, false);
            Remember("mouse up (the end)");
        }
        mouseButton_ = false;
        for (int note : std::set<int>(inputHeld_)) {
            model_.InputNoteOff(note);
            p_.input->Play(static_cast<uint32_t>(0x80 | note << 8));
            Remember("input note off " + std::to_string(note) + " (the end)");
        }
        inputHeld_.clear();
    }

    // (c): with nothing held, every note is off once the longest release has passed.
    bool QuietAfterTheLongestRelease() {
        MoveClock(2600ms);
        if (!Check()) return false;
        for (const Heard& h : heard_)
            for (int channel = 0; channel < 16; ++channel)
                if (h.on[channel].any())
                    return Broken("(c) after every release: notes " + NotesIn(h.on[channel]) +
                                  " still sound on channel " + std::to_string(channel + 1) +
                                  " of " + h.device->Name());
        if (!p_.state.PendingReleases.empty()) return Broken("(c) a release is still due");
        for (const Heard& h : heard_)
            for (int channel = 0; channel < 16; ++channel)
                if (h.bend[channel] != kPitchBendCentre)
                    return Broken("(c) after every release: bent to " +
                                  std::to_string(h.bend[channel]) + " on channel " +
                                  std::to_string(channel + 1) + " of " + h.device->Name());
        return true;
    }

    bool Check() {
        for (Heard& h : heard_) h.TakeIn();
        // (b)
        for (const Heard& h : heard_)
            if (!h.unbalanced.empty())
                return Broken("(b) " + h.unbalanced + " on " + h.device->Name());
        // (a)
        if (p_.state.Channel != model_.channel)
            return Broken("the player plays on channel " + std::to_string(p_.state.Channel + 1) +
                          ", the model on " + std::to_string(model_.channel + 1));
        const Heard& inUse = InUse();
        const std::bitset<128> expected = model_.sound.Sounding(model_.now);
        for (const Heard& h : heard_)
            for (int channel = 0; channel < 16; ++channel) {
                const bool playing = &h == &inUse && channel == model_.channel;
                const std::bitset<128> want = playing ? expected : std::bitset<128>();
                if (h.on[channel] == want) continue;
                return Broken("(a) on channel " + std::to_string(channel + 1) + " of " +
                              h.device->Name() + " sound " + NotesIn(h.on[channel]) +
                              "; the model says " + NotesIn(want) +
                              " (missing: " + NotesIn(want & ~h.on[channel]) +
                              ", too many: " + NotesIn(h.on[channel] & ~want) + ")");
            }
        return ExpressionAgrees();
    }

    // (d)
    bool ExpressionAgrees() {
        const bool mustRest = std::exchange(mustRest_, false);
        const Heard& inUse = InUse();
        const int chosen = p_.state.Channel;
        for (const Heard& h : heard_)
            for (int channel = 0; channel < 16; ++channel) {
                const std::string where =
                    " on channel " + std::to_string(channel + 1) + " of " + h.device->Name();
                const bool playing = &h == &inUse && channel == chosen;
                const int bend =
                    playing && !mustRest ? p_.parts.expression.Bend().Sent() : kPitchBendCentre;
                if (h.bend[channel] != bend)
                    return Broken("(d) bent to " + std::to_string(h.bend[channel]) + where +
                                  " instead of " + std::to_string(bend));
                const bool pedal = playing && !mustRest && p_.state.SustainPedal;
                if (h.pedal[channel] != pedal)
                    return Broken(std::string("(d) the pedal is ") +
                                  (h.pedal[channel] ? "down" : "up") + where);
            }
        const int heard = inUse.modulation[chosen];
        const int modulation = p_.parts.expression.Modulation();
        if ((heard < 0 ? 0 : heard) != modulation)
            return Broken("(d) the modulation heard on channel " + std::to_string(chosen + 1) +
                          " is " + std::to_string(heard) + " instead of " +
                          std::to_string(modulation));
        return true;
    }

    bool Broken(const std::string& rule) {
        std::ostringstream text;
        text << "seed " << seed_ << " (VORNIC_PLAYING_SEED=" << seed_ << " plays it again), step "
             << step_ << ": " << rule << "\nthe steps before:\n";
        for (const std::string& line : recent_) text << "  " << line << "\n";
        text << "the last words each device heard:\n";
        for (const Heard& h : heard_) {
            text << "  " << h.device->Name() << ":";
            const auto& words = h.device->messages;
            for (size_t i = words.size() > 12 ? words.size() - 12 : 0; i < words.size(); ++i)
                text << " " << std::hex << words[i] << std::dec;
            text << "\n";
        }
        ADD_FAILURE() << text.str();
        return false;
    }

    const uint32_t seed_;
    std::mt19937 random_;
    const bool everyMap_;
    std::vector<std::string> mapIds_;
    test::LogCapture log_;  // the failed switches' lines
    test::ManualClock clock_;
    test::ManualTimer timer_;
    test::ManualTimer bendTimer_;
    test::MemoryPlayer p_{clock_, timer_, &bendTimer_};
    Model model_;
    bool inputOpen_ = false;
    std::vector<Heard> heard_;
    std::set<int> keys_;
    std::vector<int> keyList_;
    std::set<int> held_;        // keys down, by key code
    bool mouseButton_ = false;  // the left button is down
    std::set<int> inputHeld_;   // notes held on the MIDI keyboard
    std::deque<std::string> recent_;
    int step_ = 0;
    bool mustRest_ = false;  // the step was a panic, or a switch of output or channel
};

// The seeds of a run: the fixed ones and a fresh one, or the one VORNIC_PLAYING_SEED names.
std::vector<uint32_t> Seeds(uint32_t first, int count) {
    if (const char* again = std::getenv("VORNIC_PLAYING_SEED"); again && *again)
        return {static_cast<uint32_t>(std::strtoul(again, nullptr, 10))};
    std::vector<uint32_t> seeds;
    for (int i = 0; i < count; ++i) seeds.push_back(first + static_cast<uint32_t>(i));
    seeds.push_back(std::random_device{}());
    return seeds;
}

TEST(RandomPlaying, WhatTheDevicesHearAgreesWithWhatIsHeld) {
    for (const uint32_t seed : Seeds(1, 40)) {
        RandomPlayer player(seed);
        ASSERT_TRUE(player.Ready()) << "the slider library did not load, or the input did not open";
        ASSERT_EQ(player.ModesPlayFromTheirFiles(), "");
        if (!player.Run(4000)) break;  // one failure tells enough
    }
}

// Every map that comes with the program, chosen at random as the Keys menu chooses: the maps
// that give one note to several keys hold it until the last of them lets go.
TEST(RandomPlaying, EveryMapThatComesWithTheProgram) {
    for (const uint32_t seed : Seeds(1001, 15)) {
        RandomPlayer player(seed, true);
        ASSERT_TRUE(player.Ready()) << "the slider library did not load, or the input did not open";
        ASSERT_EQ(player.ModesPlayFromTheirFiles(), "");
        ASSERT_EQ(player.MapIds().size(), 4u) << "the maps that come with the program";
        if (!player.Run(4000)) break;
    }
}

}  // namespace
}  // namespace vornic
