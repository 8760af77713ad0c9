/*
 * Drives the note engine through simulated key presses and releases and compares the exact MIDI
 * words that reach a recording device, in order. A press travels through SendNoteOn and the output
 * to the device's message list; a release waits in the state's pending list until the timer is
 * fired by hand against a clock the tests move, so no test sleeps. Expected streams are built from
 * the same message builders the engine uses, whose byte layout is checked on its own first. Tables
 * of cases share one player within a test, so each case clears the recorded messages and leaves no
 * key held for the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "player/engine/MidiMessages.h"
#include "player/engine/MidiPort.h"
#include "player/engine/NoteEngine.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using Words = std::vector<uint32_t>;
using test::Cat;

// The order of the list is the order expected on the wire: comparing two of these word lists fails
// on a swapped note as well as on a missing one.
Words On(std::initializer_list<int> notes, int velocity) {
    Words w;
    for (int n : notes) w.push_back(NoteOnMessage(n, velocity));
    return w;
}
Words Off(std::initializer_list<int> notes) {
    Words w;
    for (int n : notes) w.push_back(NoteOffMessage(n));
    return w;
}
// The note offs of the note ons in `ons`, in their order.
Words OffsOf(const Words& ons) {
    Words w;
    // The note number is the second byte of the word: note 60 at velocity 100 is 0x643C90, shifted
    // by 8 it is 0x643C, and the mask leaves 0x3C, which is 60.
    for (uint32_t on : ons) w.push_back(NoteOffMessage((on >> 8) & 0x7F));
    return w;
}
class NoteEngineTest : public testing::Test {
  public:
    NoteEngineTest() : p(testing::UnitTest::GetInstance()->current_test_info()->name()) {
        // With this shift key index 0 gives note 48 (0 + 36 + 12), the root that most expected
        // lists below start from.
        p.state.OctaveShift = 12;
        p.state.Velocity = 100;
    }
    // A reference to the live list, not a copy: it holds everything since the last clear, so a
    // check after a release still sees the press unless the messages were cleared between.
    const Words& Sent() { return p.device->messages; }
    // No velocity is passed, so the engine falls back on the state's Velocity, held within 0-127.
    void Press(int index, int code) { SendNoteOn(p.engine, index, code); }
    // The engine finds the notes to stop by the key code alone; the index has no influence on what
    // goes off.
    void Release(int index, int code) { SendNoteOff(p.engine, index, code); }
    std::array<int16_t, 5> Registers() {
        return {p.state.ChordNote1, p.state.ChordNote2, p.state.ChordNote3, p.state.ChordNote4,
                p.state.ChordNote5};
    }

    // Public because the case tables reach it through a NoteEngineTest&; a test body's class
    // derives from the fixture and could not use a protected member through a reference to the
    // base.
    test::EnginePlayer p;
};

TEST(MidiMessages, PackedWordsAreStatusThenDataBytesLowestFirst) {
    const struct {
        uint32_t word;
        std::array<uint8_t, 4> bytes;
    } cases[] = {
        {NoteOnMessage(60, 100), {0x90, 0x3C, 0x64, 0x00}},
        {NoteOffMessage(60), {0x80, 0x3C, 0x00, 0x00}},
        {ProgramChangeMessage(25), {0xC0, 0x19, 0x00, 0x00}},
        {NoteOnMessage(127, 127), {0x90, 0x7F, 0x7F, 0x00}},
    };
    // Shifting by 8 * i brings byte i down to the lowest place. Program change 25 is 0x19C0: byte
    // 0 is 0xC0, byte 1 is 0x19, and the two above are 0.
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ((c.word >> (8 * i)) & 0xFF, c.bytes[i]) << c.word;
}

TEST_F(NoteEngineTest, EveryChordRowSendsItsNotesRootFirstAndWritesItsRegisters) {
    // Chord types 0 to 10 only. The two diatonic types depend on the scale in use and have cases
    // of their own further down.
    const struct {
        int type;
        std::vector<int> notes;  // key index 0, octave button 4, transposition 0
    } rows[] = {
        {0, {48}},
        {1, {48, 52, 55, 60}},
        {2, {48, 51, 55, 60}},
        {3, {48, 52, 55, 59}},
        {4, {48, 51, 55, 58}},
        {5, {48, 51, 54, 58}},
        {6, {48, 51, 54, 57}},
        {7, {48, 52, 55, 58}},
        {8, {48, 52, 55, 59, 62}},
        {9, {48, 51, 55, 58, 62}},
        {10, {48, 60}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(ChordIntervals[row.type].name);
        p.device->messages.clear();
        // A register written by the engine is a note times 256, so its low byte is 0. The value 7
        // can therefore never come from a strike and shows that a register was not touched.
        p.state.ChordNote1 = p.state.ChordNote2 = p.state.ChordNote3 = p.state.ChordNote4 =
            p.state.ChordNote5 = 7;  // older values that a short row leaves alone
        p.panel.chordType = row.type;
        Press(0, 'A');
        Words on, off;
        std::array<int16_t, 5> registers = {7, 7, 7, 7, 7};
        for (size_t j = 0; j < row.notes.size(); ++j) {
            on.push_back(NoteOnMessage(row.notes[j], 100));
            off.push_back(NoteOffMessage(row.notes[j]));
            registers[j] = static_cast<int16_t>(row.notes[j] * 256);
        }
        EXPECT_EQ(Sent(), on);
        EXPECT_EQ(Registers(), registers);
        // The note offs are expected without firing the timer, which holds only while SustainTime
        // is not above 0.
        Release(0, 'A');
        EXPECT_EQ(Sent(), Cat(on, off));
    }
}

TEST_F(NoteEngineTest, PressesThatSendNothingOrSomethingPlain) {
    // The expected notes follow from key index + 36 + octave shift + transposition + interval.
    // "Transposed down" is 5 + 36 + 0 - 3 = 38 and its octave 50. With shift 60, key 28 gives 124,
    // and the other notes of the Major 9th start at 128 and drop out. With shift -36 and -5 the
    // root is -5, but its octave, 7, still plays. The two extreme transpositions would wrap round
    // in 32 bits and could land on a playable note; in 64 bits they stay out of range.
    const struct {
        const char* what;
        int chordType;
        const char* transposition;
        int16_t octaveShift, velocity;
        int keyIndex;
        Words expected;
    } cases[] = {
        {"no chord type selected", -1, "0", 12, 100, 0, {}},
        {"chord type beyond the table", 13, "0", 12, 100, 0, {}},
        {"transposition that is not a number", 0, "x", 12, 100, 0, {}},
        {"velocity 0", 0, "0", 12, 0, 0, On({48}, 0)},
        {"velocity beyond 127 is held at 127", 0, "0", 12, 300, 0, On({48}, 127)},
        {"octave button 3", 0, "0", 0, 100, 0, On({36}, 100)},
        {"transposed down", 10, "-3", 0, 100, 5, On({38, 50}, 100)},
        {"notes above 127 are left out", 8, "0", 60, 100, 28, On({124}, 100)},
        {"notes below 0 are left out", 10, "-5", -36, 100, 0, On({7}, 100)},
        {"the largest transposition", 8, "2147483647", 60, 100, 28, {}},
        {"the smallest transposition", 8, "-2147483648", -36, 100, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.device->messages.clear();
        p.panel.chordType = c.chordType;
        p.panel.transposition = c.transposition;
        p.state.OctaveShift = c.octaveShift;
        p.state.Velocity = c.velocity;
        Press(c.keyIndex, 'A');
        EXPECT_EQ(Sent(), c.expected);
        // The release stops what went on and nothing else, whatever the panel says by then.
        p.panel.chordType = 9;
        Release(c.keyIndex, 'A');
        // When nothing was playable the press left no record under the key, so the expected stream
        // stays empty after the release too.
        EXPECT_EQ(Sent(), Cat(c.expected, OffsOf(c.expected)));
    }
}

TEST_F(NoteEngineTest, RegistersKeepNotesBeyondTheMidiRangeAsTheyFall) {
    p.panel.chordType = 8;
    p.state.OctaveShift = 60;
    Press(28, 'P');  // 124, 128, 131, 135, 138
    const std::array<int, 5> notes = {124, 128, 131, 135, 138};
    // Registers are 16 bits and signed, so from note 128 on the value wraps: 128 * 256 = 32768 is
    // read back as -32768, and 138 * 256 = 35328 as -30208. The registers get all five notes
    // although only 124 is sent.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(Registers()[j], notes[j] < 128 ? notes[j] * 256 : notes[j] * 256 - 65536) << j;
}

// The release delay counts milliseconds; the release is scheduled and the call returns at
// once, whatever the delay.
TEST_F(NoteEngineTest, ReleaseGoesOutItsDelayInMillisecondsLater) {
    // The unscheduled cases come first, while the timer has not yet been asked for anything; that
    // is what lets them check that no wish was made. A negative delay counts as 0.
    const struct {
        int32_t sustain;
        bool scheduled;
    } cases[] = {{0, false}, {-5, false}, {1, true}, {500, true}, {2500, true}};
    p.panel.chordType = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sustain);
        p.device->messages.clear();
        p.state.SustainTime = c.sustain;
        Press(0, 'A');
        // Read before the release, since the wake time is the clock's value at the release plus
        // the delay.
        const auto released = p.clock.now;
        Release(0, 'A');
        if (!c.scheduled) {
            EXPECT_EQ(Sent(), Cat(On({48}, 100), Off({48})));
            EXPECT_FALSE(p.timer.when);
            continue;
        }
        EXPECT_EQ(Sent(), On({48}, 100)) << "nothing yet";
        ASSERT_TRUE(p.timer.when);
        EXPECT_EQ(*p.timer.when - released, std::chrono::milliseconds(c.sustain));
        // A wake that comes early finds nothing due and asks again.
        p.timer.when.reset();
        // The release is not due yet, so it stays on the list and the engine asks for a wake
        // again. With the old wish wiped just before, the Fire below can only succeed on the
        // renewed one.
        SendDueReleases(p.engine);
        EXPECT_EQ(Sent(), On({48}, 100));
        ASSERT_TRUE(p.timer.Fire(p.clock));
        EXPECT_EQ(Sent(), Cat(On({48}, 100), Off({48})));
        EXPECT_TRUE(p.state.PendingReleases.empty());
    }
}

TEST_F(NoteEngineTest, AnotherKeyPressedDuringAReleasePlaysAtOnce) {
    p.panel.chordType = 1;
    p.state.SustainTime = 2000;
    Press(0, 'A');  // 48 52 55 60
    Release(0, 'A');
    // The two chords have no note in common, so no note is struck again and the stream is simply
    // two runs of note ons.
    Press(2, 'D');  // 50 54 57 62, while A's release rings
    EXPECT_EQ(Sent(), Cat(On({48, 52, 55, 60}, 100), On({50, 54, 57, 62}, 100)));
    // The registers hold the chord struck last; A's release stops what A sent.
    EXPECT_EQ(p.state.ChordNote1, 50 * 256);
    p.device->messages.clear();
    // One firing ends the whole chord, because a press's notes wait as a single pending release
    // and not note by note.
    ASSERT_TRUE(p.timer.Fire(p.clock));
    EXPECT_EQ(Sent(), Off({48, 52, 55, 60}));
    p.device->messages.clear();
    Release(2, 'D');
    ASSERT_TRUE(p.timer.Fire(p.clock));
    EXPECT_EQ(Sent(), Off({50, 54, 57, 62}));
}

// Overlapping releases end in the order they fall due, whatever order they began in.
TEST_F(NoteEngineTest, OverlappingReleasesEndInTheOrderTheyFallDue) {
    // Counted from the first release, the second falls due 100 ms plus its own delay later. With
    // 2000 and 300 that is 2000 against 400, so note 52 ends before 48; with 300 and 2000 it is
    // 300 against 2100.
    const struct {
        const char* what;
        int32_t firstDelay, secondDelay;
        Words offs;
    } cases[] = {
        {"same delay: first released, first ended", 2000, 2000, Off({48, 52})},
        {"the second one shorter: it ends first", 2000, 300, Off({52, 48})},
        {"the second one longer", 300, 2000, Off({48, 52})},
    };
    p.panel.chordType = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Press(0, 'A');  // 48
        Press(4, 'G');  // 52
        p.device->messages.clear();
        p.state.SustainTime = c.firstDelay;
        Release(0, 'A');
        p.clock.now += std::chrono::milliseconds(100);
        p.state.SustainTime = c.secondDelay;
        // The timer keeps one wish, and the engine always asks for the head of the list. A second
        // release that is due sooner therefore replaces the wish made for the first.
        Release(4, 'G');
        EXPECT_EQ(Sent(), Words{});
        // Each firing sends what is due and asks again for the next release still waiting; the
        // loop ends once the list is empty and no wish is left.
        while (p.timer.Fire(p.clock)) {
        }
        EXPECT_EQ(Sent(), c.offs);
    }
}

// The same key pressed again while its own release rings: that release goes out at once,
// before the new note, so its timer can never cut the new note.
TEST_F(NoteEngineTest, SameKeyPressedAgainDuringItsReleaseEndsThatReleaseFirst) {
    p.panel.chordType = 0;
    p.state.SustainTime = 2000;
    Press(0, 'A');  // 48
    Release(0, 'A');
    // Moving up an octave makes the second press another note. On the same note a note off would
    // also appear just because a held note is struck again, and the test could not tell the two
    // apart.
    p.state.OctaveShift = 24;
    Press(0, 'A');  // 60
    EXPECT_EQ(Sent(), Cat(Cat(On({48}, 100), Off({48})), On({60}, 100)));
    EXPECT_TRUE(p.state.PendingReleases.empty());
    p.device->messages.clear();
    p.timer.Fire(p.clock);  // the old wish finds nothing due
    EXPECT_EQ(Sent(), Words{});
    Release(0, 'A');
    ASSERT_TRUE(p.timer.Fire(p.clock));
    EXPECT_EQ(Sent(), Off({60}));
}

// Panic, a device switch and the shut-down send every pending release at once, in the order
// they would have fallen due, before their reset.
TEST_F(NoteEngineTest, PendingReleasesGoOutAtOnceBeforeAReset) {
    const auto lockFile = p.dir / "vornic.lock";
    instance::InstanceLock lock(lockFile);
    struct NoBoxes : MessageBoxes {
        void Show(const std::string&, const std::string&, MsgIcon, const std::string&) override {}
    } boxes;
    // The port works on the same state and engine as the key presses, so its reset finds the
    // releases they left pending.
    MapperPort port(p.state, *p.midi, p.engine, lock, boxes);
    p.panel.chordType = 0;
    Press(0, 'A');
    Press(4, 'G');
    p.state.SustainTime = 2500;
    Release(0, 'A');
    p.state.SustainTime = 1000;
    // The clock stands still between the two releases, so this one is due at 1000 ms and the
    // earlier one at 2500: note 52 must go out before 48.
    Release(4, 'G');
    p.device->messages.clear();
    port.midiOutReset();
    // An ASSERT, because the checks below index into the list and would read past its end if it
    // were shorter.
    ASSERT_EQ(Sent().size(), 2u + midi::kResetMessageCount);
    EXPECT_EQ(Words(Sent().begin(), Sent().begin() + 2), Off({52, 48}));
    EXPECT_EQ(Sent()[2], midi::ResetMessage(0));
    EXPECT_TRUE(p.state.PendingReleases.empty());
    p.device->messages.clear();
    // The reset empties the list but does not cancel the timer's wish, so a late wake still
    // arrives and must find nothing to send.
    p.timer.Fire(p.clock);
    EXPECT_EQ(Sent(), Words{}) << "nothing is sent twice";
}

// Follows the notes as the device hears them: each note that went on goes off once before it
// goes on again, and nothing goes off that does not sound.
void ExpectEveryNoteOffExactlyOnce(const Words& words) {
    // A stream without notes has no note off out of place either, so at least one note on is
    // demanded first. The mask drops the channel, which sits in the low four bits of the status
    // byte.
    EXPECT_TRUE(std::ranges::any_of(words, [](uint32_t w) { return (w & 0xF0) == 0x90; }));
    test::ExpectBalancedStream(words);
}

TEST_F(NoteEngineTest, NoStuckNotesWhateverChangesWhileKeysAreHeld) {
    const struct {
        const char* what;
        std::function<void(NoteEngineTest&)> play;
    } cases[] = {
        {"legato chords",
         [](NoteEngineTest& t) {
             // The chords 48 52 55 60 and 52 56 59 64 share note 52, so it is struck again while
             // held and may go off for good only with the second release.
             t.p.panel.chordType = 1;
             t.Press(0, 'A');
             t.Press(4, 'G');
             t.Release(0, 'A');
             t.Release(4, 'G');
         }},
        {"chord type from Major to Note",
         [](NoteEngineTest& t) {
             t.p.panel.chordType = 1;
             t.Press(0, 'A');
             t.p.panel.chordType = 0;
             t.Release(0, 'A');
         }},
        {"chord type from Note to Major 9th",
         [](NoteEngineTest& t) {
             t.p.panel.chordType = 8;
             t.Press(3, 'F');
             t.Release(3, 'F');
             t.p.panel.chordType = 0;
             t.Press(0, 'A');
             t.p.panel.chordType = 8;
             t.Release(0, 'A');
         }},
        {"octave changed",
         [](NoteEngineTest& t) {
             t.Press(0, 'A');
             t.p.state.OctaveShift = 36;
             t.Release(0, 'A');
         }},
        {"transposition changed",
         [](NoteEngineTest& t) {
             t.p.panel.chordType = 2;
             t.Press(0, 'A');
             t.p.panel.transposition = "5";
             t.Release(0, 'A');
         }},
        {"layout switched: same key code, another key index",
         [](NoteEngineTest& t) {
             t.Press(0, 'A');
             t.p.state.ModeII = true;
             // Index 9 would be note 57 now, but the press sent 48. The release must follow the
             // record under the key code and stop 48.
             t.Release(9, 'A');
         }},
        {"a second press before the release (its release was lost to a layout switch)",
         [](NoteEngineTest& t) {
             t.Press(0, 'A');
             t.p.state.OctaveShift = 24;
             // No release is pending here, so the second press flushes nothing. It adds 60 to the
             // 48 already recorded under the key, and the single release below has to stop both.
             t.Press(0, 'A');
             t.Release(0, 'A');
         }},
        {"chord type cleared",
         [](NoteEngineTest& t) {
             t.p.panel.chordType = 10;
             t.Press(0, 'A');
             t.p.panel.chordType = -1;
             t.Release(0, 'A');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.device->messages.clear();
        // Puts the chord type and the transposition back, so that a case that sets neither does
        // not inherit them from the one before.
        p.panel = {};
        p.state.OctaveShift = 12;
        c.play(*this);
        ExpectEveryNoteOffExactlyOnce(Sent());
        // A release takes the key's whole record out of the map. An entry left behind would be
        // stopped by some later release of that key although its press was over.
        EXPECT_TRUE(p.state.NotesSentByKey.empty());
    }
}

// A note that two keys hold sounds until both have let go, whichever lets go first and however
// long its release rings; the second press strikes it again: its note off first, then its note
// on, so the stream never holds two note ons of one note.
TEST_F(NoteEngineTest, ANoteThatAnotherKeyStillHoldsSoundsOn) {
    const struct {
        const char* what;
        int32_t sustain;
        std::function<void(NoteEngineTest&)> play;
        Words sent;
    } cases[] = {
        {"chords sharing a note, the first let go at once", 0,
         [](NoteEngineTest& t) {
             // Striking 52 again costs one note off and one note on. A's release then stops only
             // 48, 55 and 60, since G still holds 52, and G's release stops all four of its notes.
             t.p.panel.chordType = 1;
             t.Press(0, 'A');  // 48 52 55 60
             t.Press(4, 'G');  // 52 56 59 64
             t.Release(0, 'A');
             t.Release(4, 'G');
         },
         Cat(Cat(Cat(Cat(On({48, 52, 55, 60}, 100), Off({52})), On({52, 56, 59, 64}, 100)),
                 Off({48, 55, 60})),
             Off({52, 56, 59, 64}))},
        {"the chords of A and F share note 60", 0,
         [](NoteEngineTest& t) {
             t.p.panel.chordType = 1;
             t.Press(0, 'A');  // 48 52 55 60
             t.Press(5, 'F');  // 53 57 60 65
             t.Release(0, 'A');
             t.Release(5, 'F');
         },
         Cat(Cat(Cat(Cat(On({48, 52, 55, 60, 53, 57}, 100), Off({60})), On({60, 65}, 100)),
                 Off({48, 52, 55})),
             Off({53, 57, 60, 65}))},
        {"the release of the first rings while the second strikes the note", 2000,
         [](NoteEngineTest& t) {
             t.Press(0, 'A');
             t.Release(0, 'A');
             // A press flushes only pending releases of its own key code, so A's goes on ringing
             // and comes due while K holds the note. It must then send nothing, and the last note
             // off belongs to K.
             t.Press(0, 'K');  // another key code on the same note
             while (t.p.timer.Fire(t.p.clock)) {
             }
             t.Release(0, 'K');
             while (t.p.timer.Fire(t.p.clock)) {
             }
         },
         Cat(Cat(Cat(On({48}, 100), Off({48})), On({48}, 100)), Off({48}))},
        {"the second let go first, the first rings on", 2000,
         [](NoteEngineTest& t) {
             t.Press(0, 'A');
             t.Press(0, 'K');
             t.Release(0, 'K');
             // K's release is due at 2000 ms and A's at 2500, so the two need separate firings and
             // the check between them sees the state after K's alone.
             t.p.clock.now += std::chrono::milliseconds(500);
             t.Release(0, 'A');
             // A failing ASSERT leaves only this lambda; the stream checks after the case still
             // run.
             ASSERT_TRUE(t.p.timer.Fire(t.p.clock));
             EXPECT_EQ(t.Sent(), Cat(Cat(On({48}, 100), Off({48})), On({48}, 100)))
                 << "K's release leaves A's note";
             ASSERT_TRUE(t.p.timer.Fire(t.p.clock));
         },
         Cat(Cat(Cat(On({48}, 100), Off({48})), On({48}, 100)), Off({48}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.device->messages.clear();
        p.panel = {};
        p.state.SustainTime = c.sustain;
        c.play(*this);
        EXPECT_EQ(Sent(), c.sent);
        test::ExpectBalancedStream(Sent());
        // Asks the output itself: the stream can look balanced while a holder of the note is still
        // on its books.
        EXPECT_FALSE(p.out.Sounds(48));
    }
}

// With a scale, nothing outside it plays: the chord types' notes are locked to it one by one,
// and the diatonic types build the scale's own chord on each key. The release stops what went
// out, whatever the scale or the chord type is by then.
TEST_F(NoteEngineTest, KeysPlayInTheScaleChosen) {
    const int dorian = *ScaleOfWord("dorian"), major = *ScaleOfWord("major");
    // Scale index 0 stands for no scale; 11 and 12 are the diatonic rows of the chord table.
    const int none = 0, triad = 11, seventh = 12;
    // Each expected list is the chord's plain notes, locked down one by one. Major on key 4 is 52
    // 56 59 64; 56 is not in D dorian and becomes 55. Minor on key 1 is 49 52 56 61, which in C
    // major becomes 48 52 55 60. For the diatonic types the root is locked first and the thirds
    // are stacked from there: 49 becomes 48, giving 48 52 55.
    const struct {
        const char* what;
        MusicalKey key;
        int chordType, keyIndex;
        Words expected;
    } cases[] = {
        {"a note in the scale", {2, dorian}, 0, 2, On({50}, 100)},
        {"a note outside it plays the one below", {2, dorian}, 0, 6, On({53}, 100)},
        {"Major on E in D dorian: G# becomes G", {2, dorian}, 1, 4, On({52, 55, 59, 64}, 100)},
        {"Minor on C# in C major: C E G# C# become C E G C",
         {0, major},
         2,
         1,
         On({48, 52, 55, 60}, 100)},
        {"Diminished on F# in C major: F# A C Eb become F A C D",
         {0, major},
         6,
         6,
         On({53, 57, 60, 62}, 100)},
        {"Minor 7th on E in C major pentatonic: B becomes A",
         {0, *ScaleOfWord("major-pentatonic")},
         4,
         4,
         On({52, 55, 57, 62}, 100)},
        {"Diatonic triad on D in C major", {0, major}, triad, 2, On({50, 53, 57}, 100)},
        {"Diatonic 7th on G in C major", {0, major}, seventh, 7, On({55, 59, 62, 65}, 100)},
        {"Diatonic triad on a key outside: C#", {0, major}, triad, 1, On({48, 52, 55}, 100)},
        {"Diatonic triad without a scale plays as Note", {0, none}, triad, 1, On({49}, 100)},
        {"Diatonic 7th without a scale plays as Note", {0, none}, seventh, 5, On({53}, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.device->messages.clear();
        p.state.KeyAndScale = c.key;
        p.panel.chordType = c.chordType;
        Press(c.keyIndex, 'A');
        EXPECT_EQ(Sent(), c.expected);
        // The release after a change of both stops what went out.
        p.state.KeyAndScale = {5, *ScaleOfWord("blues")};
        p.panel.chordType = 8;
        // Neither the new scale nor the new chord type may enter here: the notes were recorded as
        // sent, after locking, and are not worked out again.
        Release(c.keyIndex, 'A');
        EXPECT_EQ(Sent(), Cat(c.expected, OffsOf(c.expected)));
    }
}

TEST_F(NoteEngineTest, DiatonicChordsWriteTheirRegistersAndTransposeInTheScale) {
    p.state.KeyAndScale = {0, *ScaleOfWord("major")};
    p.panel.chordType = 12;
    p.panel.transposition = "2";  // key 5 (F) + 2 = G: the 7th of G
    p.state.ChordNote5 = 7;
    // The transposition moves the root before the chord is stacked: 53 + 2 = 55 gives 55 59 62 65.
    // Stacking on F first and then adding 2 would end on 66, outside C major.
    Press(5, 'A');
    EXPECT_EQ(Sent(), On({55, 59, 62, 65}, 100));
    // Four notes fill four registers, and the fifth keeps the 7 set above.
    EXPECT_EQ(Registers(), (std::array<int16_t, 5>{55 * 256, 59 * 256, 62 * 256, 65 * 256, 7}));
}

TEST_F(NoteEngineTest, ReleaseOfAKeyThatSentNothingSendsNothing) {
    p.panel.chordType = -1;
    // Without a chord type the press returns before anything is recorded, so the valid type chosen
    // next gives the release nothing to stop.
    Press(0, 'A');
    p.panel.chordType = 1;
    Release(0, 'A');
    Release(3, 'F');  // never pressed
    EXPECT_EQ(Sent(), Words{});
}

TEST_F(NoteEngineTest, TwoPlayersSideBySideShareNothing) {
    test::EnginePlayer other("second-player");
    other.state.Velocity = 64;
    p.panel.chordType = 0;
    Press(0, 'A');
    // The same key code on purpose: were the record of sent notes shared between players, this
    // press would add 37 to the first player's entry for 'A'.
    SendNoteOn(other.engine, 1, 'A');
    EXPECT_EQ(Sent(), On({48}, 100));
    // This player keeps its own octave shift, which the fixture does not set: 1 + 36 + 0 = 37.
    EXPECT_EQ(other.device->messages, On({37}, 64));
    EXPECT_EQ(p.state.NotesSentByKey.at('A'), std::vector<uint8_t>{48});
}

}  // namespace
}  // namespace vornic
