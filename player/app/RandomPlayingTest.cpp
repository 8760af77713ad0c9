// The whole player, built by its composition root on two memory devices with time moved by
// hand, played at random: note and control keys of both layouts, the mouse pressing and gliding
// on the on-screen keys, the pedal and its latch, the bend and modulation keys, the release
// slider, layout, octave, chord, transposition, channel and output switches, and panic. Mode I
// and mode II play from their map files, read as the program reads them; a second run chooses
// among every map that comes with the program at random too, among them two that give one note
// to several keys. After every step, what the devices heard must agree with what is held:
//   (a) every note that a held key or the held mouse button sounds is on at the device in use;
//   (b) no note is on, at any device, that nothing holds and no release is still due for;
//   (c) once everything is let go and the longest release has passed, nothing sounds, and
//       nothing is bent;
//   (d) a bend off the centre or a pedal down is heard only on the device in use, on the chosen
//       channel, and there as the player has them; a panic, a switch of output or of channel
//       leaves neither; the modulation, once moved, is heard there as it was put.
// Every seed is fixed; a failure names it, the step, and the steps that led there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/keyboard/VirtualKeys.h"
#include "platform/keypositions/KeyPositions.h"
#include "player/keylayouts/KeyLayouts.h"
#include "player/resources/PLDescription.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using namespace std::chrono_literals;
namespace vk = keyboard::vk;

// What one device has heard: the notes that sound on it now, by channel.
struct Heard {
    const midi::MemoryMidiOut* device;
    size_t read = 0;
    std::array<std::bitset<128>, 16> on{};
    size_t sounding = 0;  // notes on, over all channels
    std::array<int, 16> bend;
    std::bitset<16> pedal;
    std::array<int, 16> modulation;  // -1: none heard

    explicit Heard(const midi::MemoryMidiOut* d) : device(d) {
        bend.fill(kPitchBendCentre);
        modulation.fill(-1);
    }

    void TakeIn() {
        const auto& words = device->messages;
        if (read == words.size()) return;
        for (; read < words.size(); ++read) {
            const uint32_t w = words[read];
            const int kind = w & 0xF0, channel = w & 0x0F, data1 = (w >> 8) & 0x7F;
            const int data2 = (w >> 16) & 0x7F;
            if (kind == 0x90)
                on[channel][data1] = data2 > 0;
            else if (kind == 0x80)
                on[channel][data1] = false;
            else if (kind == 0xB0 && (data1 == 123 || data1 == 120))
                on[channel].reset();
            else if (kind == 0xB0 && data1 == 64)
                pedal[channel] = data2 >= 64;
            else if (kind == 0xB0 && data1 == 1)
                modulation[channel] = data2;
            else if (kind == 0xE0)
                bend[channel] = data1 | data2 << 7;
        }
        sounding = 0;
        for (const auto& channel : on) sounding += channel.count();
    }
};

using Note = std::pair<int, int>;  // channel, note

constexpr int kMouse = -1;  // the mouse among the sources, beside the key codes

class RandomPlayer {
  public:
    // With `everyMap`, the steps choose among all the maps that come with the program (through
    // the Keys menu's road) where they would choose mode I or II, and press their keys too.
    explicit RandomPlayer(uint32_t seed, bool everyMap = false)
        : seed_(seed), random_(seed), everyMap_(everyMap) {
        heard_.emplace_back(p_.device.get());
        heard_.emplace_back(p_.second.get());
        for (const KeyLayout* layout : {&kModeI, &kModeII}) {
            for (const NoteKey& key : layout->noteKeys) keys_.insert(key.keyCode);
            for (const ControlKey& key : layout->controlKeys) keys_.insert(key.keyCode);
        }
        for (int16_t code : {vk::kSpace, vk::kEscape, vk::kLeftShift, vk::kRightShift, vk::kHome,
                             vk::kEnd, vk::kInsert, vk::kDelete, vk::kCapsLock})
            keys_.insert(code);
        if (everyMap_)
            for (const KeyMapFile& file : p_.parts.keyMaps.List()) {
                mapIds_.push_back(file.id);
                if (const auto map = p_.parts.keyMaps.Load(file.id).map)
                    for (const KeyMapEntry& entry : map->entries) keys_.insert(entry.keyCode);
            }
        keyList_.assign(keys_.begin(), keys_.end());
        p_.sliders.Sus.SetRange(Variant::Int32(250000));
    }

    bool SlidersWork() { return p_.sliders.Sus.IsCreated(); }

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
    // The maps the steps choose among; empty unless every map is played.
    const std::vector<std::string>& MapIds() const { return mapIds_; }

    // Plays `steps` random steps, then lets go of everything; false at the first broken rule,
    // which is reported.
    bool Run(int steps) {
        for (step_ = 0; step_ < steps; ++step_) {
            const std::string what = PlayOneStep();
            Remember(what);
            if (!Check()) return false;
            // Now and then, when nothing is held, the longest release is waited out.
            if (sources_.empty() && !mouseDown_ && Chance(5) && !QuietAfterTheLongestRelease())
                return false;
        }
        LetGoOfEverything();
        return QuietAfterTheLongestRelease();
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

    // Moves the clock on by a short, a longer or a long while, and runs the releases due.
    void LetTimePass() {
        const int roll = Pick(100);
        const int ms = roll < 70 ? Pick(30) : roll < 95 ? 30 + Pick(600) : 600 + Pick(2500);
        MoveClock(std::chrono::milliseconds(ms));
    }
    // The releases' and the bend's wishes run in the order they fall due.
    void MoveClock(std::chrono::nanoseconds by) {
        const auto end = clock_.now + by;
        for (;;) {
            test::ManualTimer* next = nullptr;
            for (test::ManualTimer* t : {&timer_, &bendTimer_})
                if (t->when && *t->when <= end && (!next || *t->when < *next->when)) next = t;
            if (!next) break;
            next->Fire(clock_);
        }
        clock_.now = end;
    }

    // The notes that went on at the device in use since `from`.
    std::set<Note> StruckSince(size_t from) {
        std::set<Note> struck;
        const auto& words = InUse().device->messages;
        for (size_t i = from; i < words.size(); ++i)
            if ((words[i] & 0xF0) == 0x90 && ((words[i] >> 16) & 0x7F) > 0)
                struck.insert({static_cast<int>(words[i] & 0x0F), (words[i] >> 8) & 0x7F});
        return struck;
    }

    // Runs `play` for the source `source`, whose press it is: what went on is what it sounds.
    void Strike(int source, const std::function<void()>& play) {
        const size_t from = InUse().device->messages.size();
        play();
        for (const Note& n : StruckSince(from)) sounding_[source].insert(n);
    }

    // Every source stops counting as sounding: the player stopped or released them all.
    void Silenced() { sounding_.clear(); }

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

    static std::pair<float, float> MiddleOf(int key) {
        const resources::KeyArea& a = resources::PLKeyAreas()[static_cast<size_t>(key)];
        return {a.left + a.width / 2, a.blackKey ? a.top + a.height / 2 : a.top + a.height - 120};
    }

    std::string PlayOneStep() {
        LetTimePass();
        Keyboard& keyboard = p_.keyboard;
        MouseKeys& mouse = p_.parts.mouseKeys;
        SoundControls& sound = p_.sound;
        const int roll = Pick(1000);
        if (roll < 330) {  // a key goes down (again, if it is down: a repeat)
            const int code = keyList_[static_cast<size_t>(Pick(static_cast<int>(keyList_.size())))];
            sources_.insert(code);
            const KeyMapEntry* entry = keyboard.MapInUse().Find(static_cast<int16_t>(code));
            const bool silences =
                entry && entry->action == KeyAction::Control(ControlAction::Panic);
            const std::string mapBefore = keyboard.MapInUse().id;
            Strike(code, [&] { keyboard.Picture1_KeyDown(static_cast<int16_t>(code)); });
            if (silences) Silenced();
            if (keyboard.MapInUse().id != mapBefore) MapChanged();
            return "key down " + Key(code);
        }
        if (roll < 600) {  // a key that is down goes up; now and then one that is not
            int code = keyList_[static_cast<size_t>(Pick(static_cast<int>(keyList_.size())))];
            if (!sources_.empty() && !Chance(5)) {
                auto it = sources_.begin();
                std::advance(it, Pick(static_cast<int>(sources_.size())));
                code = *it;
            }
            sources_.erase(code);
            sounding_.erase(code);
            keyboard.Picture1_KeyUp(static_cast<int16_t>(code));
            return "key up " + Key(code);
        }
        if (roll < 780) {  // the mouse
            const int target = Chance(10) ? -1 : Pick(30);
            const auto [x, y] = target < 0 ? std::pair<float, float>(300, 300) : MiddleOf(target);
            const std::string where = target < 0 ? "off the keys" : "key " + std::to_string(target);
            if (!mouseDown_) {
                mouseDown_ = true;
                Strike(kMouse, [&] { mouse.PL_MouseDown(1, 0, x, y); });
                return "mouse down on " + where;
            }
            if (Chance(35)) {
                mouseDown_ = false;
                sounding_.erase(kMouse);
                mouse.PL_MouseUp(1, 0, x, y);
                return "mouse up";
            }
            // A glide: the key left behind is let go, the one reached is pressed.
            const int before = p_.state.MouseKey;
            const size_t from = InUse().device->messages.size();
            mouse.PL_MouseMove(1, 0, x, y);
            if (p_.state.MouseKey != before) sounding_[kMouse] = StruckSince(from);
            return "mouse glides to " + where;
        }
        if (roll < 840) {  // the release slider
            const int value = Chance(30) ? 0 : Pick(250001);
            p_.sliders.Sus.ASetValue(Variant::Int32(value));
            sound.Sus_OnScroll();
            return "release " + std::to_string(value / 100) + " ms";
        }
        if (roll < 870 && everyMap_) {
            const std::string& id =
                mapIds_[static_cast<size_t>(Pick(static_cast<int>(mapIds_.size())))];
            const auto failed = p_.parts.keyMaps.Choose(id);
            MapChanged();
            return "key map " + id + (failed ? " (" + *failed + ")" : "");
        }
        if (roll < 870) {
            const int mode = Pick(2);
            sound.SelectLayout(mode);
            return mode ? "mode II" : "mode I";
        }
        if (roll < 900) {
            const int octave = Pick(9);
            sound.SelectOctave(octave);
            return "octave button " + std::to_string(octave);
        }
        if (roll < 930) {
            const int chord = Pick(12) - 1;
            p_.pl.List2->SetListIndex(chord);
            sound.List2_MouseUp();
            return "chord " + std::to_string(chord);
        }
        if (roll < 960) {
            if (Chance(50)) {
                sound.PitchUp();
                return "transpose up";
            }
            sound.PitchDown();
            return "transpose down";
        }
        if (roll < 972) {
            const int channel = 1 + Pick(16);
            if (channel != p_.state.Channel + 1) {
                Silenced();
                mustRest_ = true;
            }
            p_.parts.channelChoice.SelectChannel(channel);
            return "channel " + std::to_string(channel);
        }
        if (roll < 984) {
            const bool toSecond = Chance(50);
            p_.second->refuseOpen = Chance(30);
            const std::string name = toSecond ? "Second" : "Test";
            if (name != p_.parts.midi.NameOf(p_.state.hMidiOut)) {
                Silenced();
                mustRest_ = true;
            }
            p_.parts.outputChoice.SwitchOutput(name);
            return "output " + name + (p_.second->refuseOpen ? " (Second refuses)" : "");
        }
        if (roll < 992) {
            Silenced();
            mustRest_ = true;
            sound.Panic();
            return "panic";
        }
        // The key mapping: a change releases the held keys (they ring on for their release).
        const bool toLetter = keyboard.Mapping() == keyboard::KeyMapping::ByPosition;
        for (int code : sources_) sounding_.erase(code);
        keyboard.SetKeyMapping(toLetter ? keyboard::KeyMapping::ByLetter
                                        : keyboard::KeyMapping::ByPosition);
        return toLetter ? "keys by letter" : "keys by position";
    }

    // Another map came in use: the keys it let go of sound no more (their releases still ring).
    void MapChanged() {
        for (int code : sources_)
            if (!p_.state.NotesSentByKey.contains(code)) sounding_.erase(code);
    }

    void LetGoOfEverything() {
        for (int code : std::set<int>(sources_)) {
            p_.keyboard.Picture1_KeyUp(static_cast<int16_t>(code));
            Remember("key up " + Key(code) + " (the end)");
        }
        sources_.clear();
        if (mouseDown_) p_.parts.mouseKeys.PL_MouseUp(1, 0, 300, 300);
        mouseDown_ = false;
        sounding_.clear();
    }

    // (c): with nothing held, every note is off once the longest release has passed.
    bool QuietAfterTheLongestRelease() {
        MoveClock(2600ms);
        for (Heard& h : heard_) h.TakeIn();
        for (const Heard& h : heard_)
            for (int channel = 0; channel < 16; ++channel)
                if (h.on[channel].any())
                    return Broken("(c) after every release: " + Describe(h, channel) +
                                  " still sound on " + h.device->Name());
        if (!p_.state.PendingReleases.empty()) return Broken("(c) a release is still due");
        for (const Heard& h : heard_)
            for (int channel = 0; channel < 16; ++channel)
                if (h.bend[channel] != kPitchBendCentre)
                    return Broken("(c) after every release: bent to " +
                                  std::to_string(h.bend[channel]) + " on channel " +
                                  std::to_string(channel + 1) + " of " + h.device->Name());
        return true;
    }

    std::string Describe(const Heard& h, int channel) {
        std::string notes;
        for (int n = 0; n < 128; ++n)
            if (h.on[channel][n]) notes += (notes.empty() ? "" : " ") + std::to_string(n);
        return "notes " + notes + " on channel " + std::to_string(channel + 1);
    }

    bool Check() {
        for (Heard& h : heard_) h.TakeIn();
        Heard& inUse = InUse();
        // (a)
        for (const auto& [source, notes] : sounding_)
            for (const auto& [channel, note] : notes)
                if (!inUse.on[channel][note])
                    return Broken("(a) note " + std::to_string(note) + " on channel " +
                                  std::to_string(channel + 1) + " is off, though " +
                                  (source == kMouse ? "the mouse" : "key " + Key(source)) +
                                  " holds it");
        // (b)
        std::array<std::bitset<128>, 16> accounted{};
        for (const auto& [source, notes] : sounding_)
            for (const auto& [channel, note] : notes) accounted[channel][note] = true;
        for (const auto& release : p_.state.PendingReleases)
            for (uint8_t note : release.notes) accounted[p_.state.Channel][note] = true;
        for (const Heard& h : heard_)
            for (int channel = 0; h.sounding > 0 && channel < 16; ++channel) {
                const auto stray =
                    &h == &inUse ? h.on[channel] & ~accounted[channel] : h.on[channel];
                if (stray.any())
                    return Broken("(b) note " + std::to_string(stray._Find_first()) +
                                  " on channel " + std::to_string(channel + 1) + " sounds on " +
                                  h.device->Name() + ", held by nothing");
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
        text << "seed " << seed_ << ", step " << step_ << ": " << rule << "\nthe steps before:\n";
        for (const std::string& line : recent_) text << "  " << line << "\n";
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
    std::vector<Heard> heard_;
    std::set<int> keys_;
    std::vector<int> keyList_;
    std::set<int> sources_;                   // keys down, by key code
    bool mouseDown_ = false;                  // the left button, since a press on the face
    std::map<int, std::set<Note>> sounding_;  // what each held source's presses sounded
    std::deque<std::string> recent_;
    int step_ = 0;
    bool mustRest_ = false;  // the step was a panic, or a switch of output or channel
};

TEST(RandomPlaying, WhatTheDevicesHearAgreesWithWhatIsHeld) {
    constexpr int kSeeds = 60;
    constexpr int kSteps = 5000;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        RandomPlayer player(seed);
        ASSERT_TRUE(player.SlidersWork()) << "the slider library did not load";
        ASSERT_EQ(player.ModesPlayFromTheirFiles(), "");
        if (!player.Run(kSteps)) break;  // one failure tells enough
    }
}

// Every map that comes with the program, chosen at random as the Keys menu chooses: the maps
// that give one note to several keys hold it until the last of them lets go.
TEST(RandomPlaying, EveryMapThatComesWithTheProgram) {
    constexpr int kSeeds = 20;
    constexpr int kSteps = 5000;
    for (uint32_t seed = 1001; seed < 1001 + kSeeds; ++seed) {
        RandomPlayer player(seed, true);
        ASSERT_TRUE(player.SlidersWork()) << "the slider library did not load";
        ASSERT_EQ(player.ModesPlayFromTheirFiles(), "");
        ASSERT_EQ(player.MapIds().size(), 4u) << "the maps that come with the program";
        if (!player.Run(kSteps)) break;
    }
}

}  // namespace
}  // namespace vornic
