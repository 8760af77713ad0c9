/*
 * Drives a whole player in memory through its menus, its keyboard and its style, then looks at
 * what it shows, stores and sends. The fixture owns a clock that stands still until a test moves
 * it, so arpeggio steps, strums and taps fall at exact times. Menu tests click an item by name and
 * open the menu again before reading its check. The tests of stopping and of the tempo dialog
 * build players of their own, because they need a fresh state or other options.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/forms/Menu.h"
#include "platform/keypositions/KeyCodes.h"
#include "player/choices/PlayingChoices.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/PlayingStyle.h"
#include "player/handlers/ScaleKeys.h"
#include "player/keymaps/KeyMap.h"
#include "player/settings/RG.h"
#include "player/window/Mnu.h"
#include "player/window/StateBadges.h"
#include "player/window/ValueFlash.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using namespace std::chrono_literals;
namespace vk = keyboard::vk;

// Unpacks short MIDI messages: status in the low byte, then note, then velocity. 0x00643090 is a
// note on for note 48 (0x30) at velocity 100 (0x64). The mask on the status ignores the channel,
// and a note on with velocity 0 is left out because MIDI treats it as a note off.
std::vector<int> NoteOnsIn(const std::vector<uint32_t>& words) {
    std::vector<int> notes;
    for (uint32_t w : words)
        if ((w & 0xF0) == 0x90 && ((w >> 16) & 0x7F) > 0) notes.push_back((w >> 8) & 0x7F);
    return notes;
}

// The composition root's player with its clock moved by hand: the timed playing runs when the
// test says.
class PlayingChoicesTest : public testing::Test {
  protected:
    // A fixed seed makes anything drawn at random come out the same in each run.
    PlayingChoicesTest() { p.parts.timed.SeedRandom(3); }

    // Opening the menu is what brings the checks up to date, so call this after a change and
    // before reading Checked.
    Mnu& Menu() {
        Mnu& mnu = p.parts.chrome.MnuWindow();
        emit mnu.m_mnu->Opening();
        return mnu;
    }
    // The item `name` of `menu` or of one of its submenus.
    static forms::MenuItem* Find(forms::Menu* menu, const QString& name) {
        // A match at this level wins over one deeper down; the search then goes into the submenus
        // in item order and gives null when the name is nowhere.
        if (forms::MenuItem* item = menu->Item(name)) return item;
        for (forms::MenuItem* item : menu->Items())
            if (forms::Menu* sub = menu->Submenu(item->Name()))
                if (forms::MenuItem* found = Find(sub, name)) return found;
        return nullptr;
    }
    // Returns void because ASSERT_NE needs it. A missing item ends this helper only, not the test
    // that called it.
    void Click(forms::Menu* menu, const QString& name) {
        forms::MenuItem* item = Find(menu, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        emit item->Click();
    }
    // Joins title and value so that one comparison covers both.
    QString Flashed() const {
        const ValueFlash* f = p.parts.expression.Flash();
        return f->Title() + QStringLiteral(": ") + f->Value();
    }
    // A missing value reads as "<absent>", which no case expects, so a failure shows it plainly.
    QString Stored(std::string_view name) {
        const Variant v = ReadRegString(p.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name);
        return QString::fromStdString(v.IsEmpty() ? std::string("<absent>") : v.GetText());
    }
    // Steps the clock from one due event to the next so that each runs at its own time, not all of
    // them late at `t`. An event due exactly at `t` still runs.
    void RunUntil(std::chrono::nanoseconds t) {
        for (;;) {
            const auto next = p.parts.timed.NextDue();
            if (!next || *next > t) break;
            // An event already overdue must not turn the clock back.
            clock.now = std::max(clock.now, *next);
            p.parts.timed.RunDue();
        }
        clock.now = std::max(clock.now, t);
    }

    // The player is built on the clock and the timer, so they are declared before it and destroyed
    // after it.
    test::ManualClock clock;
    test::ManualTimer timer;
    test::MemoryPlayer p{clock, timer};
};

// Each item sets what it names, shows it on the face for a moment, is checked the next time the
// menu opens, and the close keeps it.
TEST_F(PlayingChoicesTest, EachItemSetsShowsChecksAndKeepsItsChoice) {
    Mnu& mnu = Menu();
    // The cases build on one another, so their order counts. The spread case still says "Up" from
    // the case before it, key D shows "Scale: Off" because no scale is set yet, and F# keeps the
    // Dorian chosen just before.
    const struct {
        forms::Menu* Mnu::*menu;
        const char* item;
        const char* flashed;
        const char* value;  // the value kept for it
        std::string_view stored;
    } cases[] = {
        {&Mnu::strumMenu, "strum:up", "Strum: Up, 30 ms", "up", PlayingStore::kStrumValue},
        {&Mnu::strumMenu, "strumSpread:80", "Strum: Up, 80 ms", "80",
         PlayingStore::kStrumSpreadValue},
        {&Mnu::strumMenu, "strum:alternating", "Strum: Alternating, 80 ms", "alternating",
         PlayingStore::kStrumValue},
        {&Mnu::arpMenu, "arp:on", "Arpeggiator: On", "1", PlayingStore::kArpValue},
        {&Mnu::arpMenu, "arp:latch", "Latch: On", "1", PlayingStore::kLatchValue},
        {&Mnu::arpMenu, "arpPattern:up-down", "Pattern: Up-Down", "up-down",
         PlayingStore::kPatternValue},
        {&Mnu::arpMenu, "arpRate:1/8T", "Rate: 1/8 Triplet", "1/8T", PlayingStore::kRateValue},
        {&Mnu::arpMenu, "arpOctaves:3", "Octaves: 3", "3", PlayingStore::kOctavesValue},
        {&Mnu::arpMenu, "arpGate:75", "Gate: 75 %", "75", PlayingStore::kGateValue},
        {&Mnu::arpMenu, "arpSwing:33", "Swing: 33 %", "33", PlayingStore::kSwingValue},
        {&Mnu::arpMenu, "tempo:140", "Tempo: 140 BPM", "140", PlayingStore::kTempoValue},
        {&Mnu::arpMenu, "arpFollow:jack", "Follow: JACK Transport", "jack",
         PlayingStore::kFollowValue},
        {&Mnu::keyMenu, "key:D", "Scale: Off", "D", PlayingStore::kKeyValue},
        {&Mnu::scaleMenu, "scale:dorian", "Scale: D Dorian", "dorian", PlayingStore::kScaleValue},
        {&Mnu::keyMenu, "key:F#", "Scale: F# Dorian", "F#", PlayingStore::kKeyValue},
    };
    // The menu is opened again after the click, since the click alone isn't expected to move the
    // check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Click(mnu.*c.menu, QString::fromLatin1(c.item));
        EXPECT_EQ(Flashed(), c.flashed);
        Menu();
        EXPECT_TRUE(Find(mnu.*c.menu, QString::fromLatin1(c.item))->Checked());
    }
    // One choice of a menu at a time.
    EXPECT_FALSE(Find(mnu.strumMenu, "strum:up")->Checked());
    // 120 is the tempo a new player starts with; choosing 140 must have taken its check away.
    EXPECT_FALSE(Find(mnu.arpMenu, "tempo:120")->Checked());
    p.parts.choices.Save();
    std::map<std::string_view, const char*> kept;  // the last choice of each value
    // A later case overwrites an earlier one with the same stored name: "alternating" replaces
    // "up" and F# replaces D, so 15 cases leave 13 values.
    for (const auto& c : cases) kept[c.stored] = c.value;
    for (const auto& [name, value] : kept) EXPECT_EQ(Stored(name), value) << name;

    // The next run starts with them, showing nothing.
    test::ManualClock clock2;
    test::ManualTimer timer2;
    test::MemoryPlayer next(clock2, timer2);
    // The second store is filled from the expected texts, so reading them is tested apart from the
    // first player's writing.
    for (const auto& [name, value] : kept)
        next.store.SetString(registry::HKEY_LOCAL_MACHINE, kOptionsKey, std::string(name), value);
    next.parts.choices.Restore();
    EXPECT_EQ(next.state.Strum, StrumStyle::Alternating);
    EXPECT_EQ(next.state.StrumSpread, 80);
    // After the pattern come 3 octaves and rate index 2, which is 1/8T; then gate 75, swing 33 and
    // the latch.
    EXPECT_EQ(next.parts.timed.Arp(), (ArpSettings{true, ArpPattern::UpDown, 3, 2, 75, 33, true,
                                                   140, ArpFollow::JackTransport}));
    // Keys count semitones up from C, so F# is 6.
    EXPECT_EQ(next.state.KeyAndScale, (MusicalKey{6, *ScaleOfWord("dorian")}));
    EXPECT_TRUE(next.parts.expression.Flash()->isHidden());
}

// One run through all three keys, where each part starts from the state the last one left.
TEST_F(PlayingChoicesTest, TabBackspaceAndEnterRunTheArpeggiatorItsLatchAndTheTap) {
    p.keyboard.Picture1_KeyDown(vk::kTab);
    p.keyboard.Picture1_KeyUp(vk::kTab);
    EXPECT_TRUE(p.parts.timed.ArpOn());
    EXPECT_EQ(Flashed(), "Arpeggiator: On");
    EXPECT_EQ(p.parts.expression.Badges()->Texts(), QStringList{"ARP 120"});
    // A held key plays through it, one note a step.
    p.sound.NextChordType();  // Major
    p.keyboard.Picture1_KeyDown('A');
    // At 120 BPM a sixteenth lasts 125 ms, so steps at 0, 125 and 250 ms fit into 260 and give the
    // three notes of the C major chord.
    RunUntil(clock.now + 260ms);
    EXPECT_EQ(NoteOnsIn(p.Sent()), (std::vector<int>{48, 52, 55}));
    // The latch has to be on before A is released below, or there would be no held chord for it to
    // keep.
    p.keyboard.Picture1_KeyDown(vk::kBackspace);
    p.keyboard.Picture1_KeyUp(vk::kBackspace);
    EXPECT_TRUE(p.parts.timed.Arp().latch);
    EXPECT_EQ(Flashed(), "Latch: On");
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_TRUE(p.parts.timed.ArpPlaying()) << "the latch keeps it";

    // Four taps 400 ms apart: 150 BPM; one tap alone sets nothing.
    p.keyboard.Picture1_KeyDown(vk::kReturn);
    p.keyboard.Picture1_KeyUp(vk::kReturn);
    EXPECT_EQ(Flashed(), "Tap tempo: Tap again");
    // With the tap before the loop this makes four taps and three gaps of 400 ms; 60000 / 400 is
    // 150. The arpeggio goes on playing between them.
    for (int tap = 0; tap < 3; ++tap) {
        RunUntil(clock.now + 400ms);
        p.keyboard.Picture1_KeyDown(vk::kReturn);
        p.keyboard.Picture1_KeyUp(vk::kReturn);
    }
    EXPECT_EQ(p.parts.timed.Arp().tempo, 150);
    EXPECT_EQ(Flashed(), "Tempo: 150 BPM");
    EXPECT_EQ(p.parts.expression.Badges()->Texts(), QStringList{"ARP 150"});

    // A is already up and only the latch holds its chord, so turning the arpeggiator off is what
    // has to end the notes.
    p.keyboard.Picture1_KeyDown(vk::kTab);
    EXPECT_FALSE(p.parts.timed.ArpOn());
    EXPECT_TRUE(p.parts.expression.Badges()->Texts().isEmpty());
    test::ExpectEveryNoteOffOnce(p.Sent());
}

// A map can give the three controls to keys of its own, and take the keys for something else.
TEST_F(PlayingChoicesTest, AMapGivesTheArpeggiatorsControlsToOtherKeys) {
    // The map moves the controls to F5, F6 and F7 and makes Tab a plain note.
    p.keyboard.UseOtherMap(ReadKeyMap("FK05 arp\nFK06 arp-latch\nFK07 tap-tempo\nTAB note 60\n"
                                      "AC01 key 0\n")
                               .map);
    // Function keys count from F1, so F1 + 4 is F5.
    p.keyboard.Picture1_KeyDown(vk::kF1 + 4);
    EXPECT_TRUE(p.parts.timed.ArpOn());
    p.keyboard.Picture1_KeyDown(vk::kF1 + 5);
    EXPECT_TRUE(p.parts.timed.Arp().latch);
    p.keyboard.Picture1_KeyDown(vk::kTab);  // a note of the map now: into the pattern
    // Tab adds note 60 at velocity 100 to the held notes. The arpeggiator staying on shows that
    // Tab no longer toggles it.
    EXPECT_EQ(p.parts.timed.ArpHeld(), (std::vector<ArpNote>{{60, 100}}));
    EXPECT_TRUE(p.parts.timed.ArpOn());
}

TEST_F(PlayingChoicesTest, TheKeysOutsideTheScaleAreDimmed) {
    const ScaleKeys& dims = p.parts.scaleKeys;
    // Collects the positions of the dimmed keys, counted from 0 at the lowest, which is a C here.
    auto dimmed = [&dims] {
        std::vector<int> keys;
        for (int i = 0; i < ScaleKeys::kKeys; ++i)
            if (dims.Dimmed(i)) keys.push_back(i);
        return keys;
    };
    EXPECT_TRUE(dimmed().empty()) << "no scale: nothing dimmed";
    p.parts.playingStyle.SetScale(*ScaleOfWord("major"));
    // C major leaves out 1, 3, 6, 8 and 10 in each octave. The keys end at 29, so the third octave
    // adds only 25 and 27.
    const std::vector<int> blackKeys = {1, 3, 6, 8, 10, 13, 15, 18, 20, 22, 25, 27};
    EXPECT_EQ(dimmed(), blackKeys);
    // The octave leaves them; a semitone up moves them all.
    p.sound.SelectOctave(6);
    // An octave moves each key by 12 semitones, so its place in the scale stays the same.
    EXPECT_EQ(dimmed(), blackKeys);
    p.sound.PitchUp();
    // Key i now sounds i + 1, so each dimmed position moves down by one: 1 becomes 0, 3 becomes 2.
    // Position 29 comes in because it now sounds the F# that was just past the end.
    EXPECT_EQ(dimmed(), (std::vector<int>{0, 2, 5, 7, 9, 12, 14, 17, 19, 21, 24, 26, 29}));
    // Takes the semitone back so that the next lists count from C again.
    p.sound.PitchDown();
    p.parts.playingStyle.SetKey(2);
    p.parts.playingStyle.SetScale(*ScaleOfWord("dorian"));  // D E F G A B C
    // D Dorian uses the same seven notes as C major, so the black keys are dimmed once more.
    EXPECT_EQ(dimmed(), (std::vector<int>{1, 3, 6, 8, 10, 13, 15, 18, 20, 22, 25, 27}));
    p.parts.playingStyle.SetScale(*ScaleOfWord("minor-pentatonic"));  // D F G A C
    // Five notes leave seven out: E (4) and B (11) join the black keys in each octave.
    EXPECT_EQ(dimmed(),
              (std::vector<int>{1, 3, 4, 6, 8, 10, 11, 13, 15, 16, 18, 20, 22, 23, 25, 27, 28}));
    // Scale 0 is off, and then the key, still D, dims nothing.
    p.parts.playingStyle.SetScale(0);
    EXPECT_TRUE(dimmed().empty());
}

// Panic, a change of channel and a switch of output each stop the arpeggio with its latch and a
// strum on its way: no note of theirs is left on, on any device.
TEST_F(PlayingChoicesTest, PanicAChannelOrAnOutputStopsTheTimedPlayingWithNoNoteLeftOn) {
    const struct {
        const char* what;
        std::function<void(test::MemoryPlayer&)> stop;
    } cases[] = {
        {"panic", [](test::MemoryPlayer& m) { m.sound.Panic(); }},
        {"a channel", [](test::MemoryPlayer& m) { m.parts.channelChoice.SelectChannel(3); }},
        {"an output", [](test::MemoryPlayer& m) { m.parts.outputChoice.SwitchOutput("Second"); }},
    };
    // Each way of stopping gets a new player, so nothing left by one can hide or cause a failure
    // in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ManualClock clk;
        test::ManualTimer tmr;
        test::MemoryPlayer m(clk, tmr);
        m.sound.NextChordType();
        // With the latch on first, releasing A leaves its chord playing.
        m.parts.playingStyle.SetArpLatch(true);
        m.parts.playingStyle.SetArpeggiator(true);
        m.keyboard.Picture1_KeyDown('A');
        m.keyboard.Picture1_KeyUp('A');
        // Puts a stop and a restart between the two chords, so the final check of the stream
        // covers that path as well.
        m.parts.playingStyle.SetArpeggiator(false);
        m.parts.playingStyle.SetArpeggiator(true);
        m.keyboard.Picture1_KeyDown('D');  // the arpeggio of E, latched
        m.keyboard.Picture1_KeyUp('D');
        m.parts.playingStyle.SetStrum(StrumStyle::Up);
        SendChordOn(m.parts.engine, 60, 90, 0x20000 + 60);  // a strum from the MIDI input
        // 10 ms is less than the 30 ms spread a player starts with, so the stop arrives while the
        // strum still has notes to come.
        clk.now += 10ms;
        m.parts.timed.RunDue();
        c.stop(m);
        // Far beyond any step or strum note, so an event that survived the stop would run here and
        // show up below.
        clk.now += 5s;
        m.parts.timed.RunDue();
        EXPECT_FALSE(m.parts.timed.ArpPlaying());
        EXPECT_FALSE(m.parts.timed.NextDue());
        // Goes through the whole MIDI note range, not just the notes played.
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE(m.parts.out.Sounds(static_cast<uint8_t>(note))) << note;
        // Both devices are read because a switch of output must end a note on the device where it
        // began.
        for (const auto* device : {m.device.get(), m.second.get()}) {
            SCOPED_TRACE(device->Name());
            test::ExpectBalancedStream(device->messages);
        }
    }
}

// Builds the parts by hand because the tempo dialog has to be in the options before the player
// exists.
TEST(PlayingChoicesDialog, OtherTempoAsksAndSetsWhatTheDialogGives) {
    test::App();
    test::TempDir dir{"playing-dialog"};
    registry::Registry store(dir / "registry.db");
    test::RecordingBoxes boxes;
    PlayerParts::Options o = test::MemoryOptions(
        store, {std::make_shared<midi::MemoryMidiOut>("Test")}, dir.path(), boxes, [](int) {});
    std::vector<int> asked;
    std::optional<int> answer = 97;
    // Captures `answer` and `asked` by reference, so changing `answer` later changes what the next
    // dialog gives back.
    o.dialogs.tempo = [&](QWidget*, int value) {
        asked.push_back(value);
        return answer;
    };
    PlayerParts parts(std::move(o));
    parts.playingChoices.AskTempo();
    EXPECT_EQ(parts.timed.Arp().tempo, 97);
    answer.reset();  // cancelled
    parts.playingChoices.AskTempo();
    EXPECT_EQ(parts.timed.Arp().tempo, 97);
    // The second dialog opens at 97, not 120: it is handed the tempo in use, not the starting one.
    EXPECT_EQ(asked, (std::vector<int>{120, 97}));
}

}  // namespace
}  // namespace vornic
