/*
 * Plays strums and arpeggios through an engine whose clock is moved by hand, and compares the
 * exact messages and times that come out. The fixture stamps each word the device sends into
 * `heard`; a test presses keys at one moment, then moves on with RunUntil, which sends what falls
 * due on the way. The clock runs on from case to case, so the fixture's table tests take `begin`
 * before each press and shift their expected times by it. The cycle of notes, the step lengths and
 * the tapped tempo are checked directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "player/engine/MidiMessages.h"
#include "player/engine/TimedPlayer.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// One message and when it went out, counted from the start of the test.
struct Timed {
    nanoseconds at;
    uint32_t word;
    bool operator==(const Timed&) const = default;
};
// GoogleTest prints a failed comparison with this. The kind is in the low byte, its channel bits
// masked off, and the note is in the byte above.
std::ostream& operator<<(std::ostream& os, const Timed& t) {
    const int kind = t.word & 0xF0, note = (t.word >> 8) & 0x7F;
    return os << (kind == 0x90   ? "on "
                  : kind == 0x80 ? "off "
                                 : "? ")
              << note << " @" << std::chrono::duration<double, std::milli>(t.at).count() << "ms";
}
Timed On(nanoseconds at, int note, int velocity = 100) {
    return {at, NoteOnMessage(static_cast<uint8_t>(note), static_cast<uint8_t>(velocity))};
}
Timed Off(nanoseconds at, int note) {
    return {at, NoteOffMessage(static_cast<uint8_t>(note))};
}

class TimedPlayerTest : public testing::Test {
  public:
    // The fixed seed makes the random pattern draw the same notes on every run.
    TimedPlayerTest() {
        p.state.OctaveShift = 12;
        p.state.Velocity = 100;
        start_ = p.clock.now;
        p.device->onSend = [this](uint32_t word) { heard.push_back({p.clock.now - start_, word}); };
        p.timed.SeedRandom(7);
    }
    void Press(int index, int code = 'A') { SendNoteOn(p.engine, index, code); }
    void Release(int index, int code = 'A') { SendNoteOff(p.engine, index, code); }
    // Moves on to `t` after the start, sending what falls due on the way.
    void RunUntil(nanoseconds t) { p.RunTimedUntil(start_ + t); }
    nanoseconds Now() const { return p.clock.now - start_; }
    // Builds on the settings in force, so earlier changes stay. `on` is set before `change` runs,
    // which lets a caller switch the arpeggiator off.
    void Arp(std::function<void(ArpSettings&)> change) {
        ArpSettings s = p.timed.Arp();
        s.on = true;
        change(s);
        p.timed.SetArp(s);
    }
    std::vector<Timed> NoteOns() const {
        std::vector<Timed> ons;
        for (const Timed& t : heard)
            if ((t.word & 0xF0) == 0x90) ons.push_back(t);
        return ons;
    }
    std::vector<uint32_t> Words() const {
        std::vector<uint32_t> w;
        for (const Timed& t : heard) w.push_back(t.word);
        return w;
    }

    test::EnginePlayer p;
    std::vector<Timed> heard;

  private:
    nanoseconds start_;
};

constexpr int kMajor = 1;  // on key index 0 with octave button 4: 48 52 55 60

TEST_F(TimedPlayerTest, AStrumSpreadsTheChordUpDownOrInTurns) {
    // The spread runs from the first note to the last, so the step is the spread over one less
    // than the number of notes: 30 ms over four notes gives 10 ms, 100 ms over five gives 25 ms.
    const struct {
        const char* what;
        StrumStyle style;
        int spread;
        int chordType;
        std::vector<std::vector<int>> strikes;  // each strike's notes in the order they start
        nanoseconds step;                       // between two of them
    } cases[] = {
        {"up", StrumStyle::Up, 30, kMajor, {{48, 52, 55, 60}, {48, 52, 55, 60}}, 10ms},
        {"down", StrumStyle::Down, 30, kMajor, {{60, 55, 52, 48}}, 10ms},
        {"alternating: down, then up, then down",
         StrumStyle::Alternating,
         60,
         kMajor,
         {{60, 55, 52, 48}, {48, 52, 55, 60}, {60, 55, 52, 48}},
         20ms},
        {"the widest", StrumStyle::Up, 120, 10, {{48, 60}}, 120ms},
        {"wider than the widest is the widest", StrumStyle::Up, 500, 10, {{48, 60}}, 120ms},
        {"narrower than the narrowest is the narrowest", StrumStyle::Down, 1, 10, {{60, 48}}, 5ms},
        {"five notes", StrumStyle::Up, 100, 8, {{48, 52, 55, 59, 62}}, 25ms},
        {"one note is not strummed", StrumStyle::Up, 30, 0, {{48}}, 0ms},
        {"off: together", StrumStyle::Off, 30, kMajor, {{48, 52, 55, 60}}, 0ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        p.state.Strum = c.style;
        // Alternating strikes flip this, so each case puts it back; false makes the next one go
        // down.
        p.state.StrumUpNext = false;
        p.state.StrumSpread = c.spread;
        p.panel.chordType = c.chordType;
        std::vector<Timed> expected;
        for (const auto& strike : c.strikes) {
            const nanoseconds begin = Now();
            Press(0);
            RunUntil(begin + 1s);
            for (size_t i = 0; i < strike.size(); ++i)
                expected.push_back(On(begin + c.step * static_cast<int64_t>(i), strike[i]));
            // The release stops them together, in the order they started.
            Release(0);
            for (int note : strike) expected.push_back(Off(begin + 1s, note));
        }
        EXPECT_EQ(heard, expected);
    }
}

// A key let go before its strum has finished: what started stops after the release delay, and
// nothing more starts, whatever the strum, the scale or the chord type became meanwhile.
TEST_F(TimedPlayerTest, AStrumLetGoEarlyStopsWhatStartedAndStartsNothingMore) {
    // A spread of 90 ms puts the four notes at 0, 30, 60 and 90 ms. By 35 ms only 48 and 52 have
    // started; a delay of 100 ms moves their ends to 135 ms. A note due at the very moment of the
    // release still starts, as RunUntil sends it before the key goes up.
    const struct {
        const char* what;
        int32_t releaseDelay;
        nanoseconds letGo;
        std::vector<Timed> expected;
    } cases[] = {
        {"no delay", 0, 35ms, {On(0ms, 48), On(30ms, 52), Off(35ms, 48), Off(35ms, 52)}},
        {"with a delay", 100, 35ms, {On(0ms, 48), On(30ms, 52), Off(135ms, 48), Off(135ms, 52)}},
        {"at once", 0, 0ms, {On(0ms, 48), Off(0ms, 48)}},
        {"just as the last starts",
         0,
         90ms,
         {On(0ms, 48), On(30ms, 52), On(60ms, 55), On(90ms, 60), Off(90ms, 48), Off(90ms, 52),
          Off(90ms, 55), Off(90ms, 60)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        p.state.Strum = StrumStyle::Up;
        p.state.StrumSpread = 90;
        p.state.SustainTime = c.releaseDelay;
        p.panel.chordType = kMajor;
        const nanoseconds begin = Now();
        Press(0);
        RunUntil(begin + c.letGo);
        // What the chord was worked out from changes while the key is down. The release must go by
        // what the press sent; a chord worked out anew could leave 48 and 52 on.
        p.state.Strum = StrumStyle::Down;
        p.state.KeyAndScale = {2, *ScaleOfWord("dorian")};
        p.panel.chordType = 8;
        Release(0);
        // A delayed release waits on the engine's timer. Timed notes are run up to its moment
        // before it fires, which keeps the two in order. `when` is a time of the clock itself, so
        // it is converted to one counted from the start.
        for (;;) {
            if (!p.timer.when) break;
            RunUntil(*p.timer.when - p.clock.now + Now());
            p.timer.Fire(p.clock);
        }
        // Well past 90 ms, so a strum note wrongly kept would sound here and fail the comparison.
        RunUntil(begin + 1s);
        std::vector<Timed> expected;
        for (Timed t : c.expected) expected.push_back({begin + t.at, t.word});
        EXPECT_EQ(heard, expected);
        EXPECT_TRUE(p.state.NotesSentByKey.empty());
        // Unlike the strum and the chord type, this is not set at the top of the loop.
        p.state.KeyAndScale = {};
    }
}

TEST_F(TimedPlayerTest, StoppingTimedPlayingDropsTheStrumAndItsReleaseStopsOnlyWhatStarted) {
    p.state.Strum = StrumStyle::Up;
    p.state.StrumSpread = 90;
    p.panel.chordType = kMajor;
    Press(0);
    RunUntil(40ms);  // 48 and 52 are on
    // The notes due at 60 and 90 ms are dropped. Those already on still belong to the key and last
    // until its release.
    StopTimedPlaying(p.engine);
    RunUntil(500ms);
    Release(0);
    EXPECT_EQ(heard,
              (std::vector<Timed>{On(0ms, 48), On(30ms, 52), Off(500ms, 48), Off(500ms, 52)}));
}

TEST(ArpCycle, EachPatternOverItsOctaves) {
    using Notes = std::vector<int>;
    // Repeats and pitches above 127 are left out: 100 and 120 over four octaves give 100, 112, 120
    // and 124, as 132 and 136 are out of range. Up, down and up-down order all octaves together by
    // pitch, while as played goes through one octave after another.
    const struct {
        const char* what;
        ArpPattern pattern;
        int octaves;
        Notes played;  // in the order played
        Notes cycle;
    } cases[] = {
        {"up", ArpPattern::Up, 1, {55, 48, 52}, {48, 52, 55}},
        {"down", ArpPattern::Down, 1, {55, 48, 52}, {55, 52, 48}},
        {"up-down turns without repeating the ends",
         ArpPattern::UpDown,
         1,
         {48, 52, 55, 60},
         {48, 52, 55, 60, 55, 52}},
        {"up-down of two", ArpPattern::UpDown, 1, {52, 48}, {48, 52}},
        {"up-down of one", ArpPattern::UpDown, 2, {48}, {48, 60}},
        {"as played", ArpPattern::AsPlayed, 1, {55, 48, 52}, {55, 48, 52}},
        {"as played over two octaves", ArpPattern::AsPlayed, 2, {55, 48}, {55, 48, 67, 60}},
        {"up over three octaves", ArpPattern::Up, 3, {48, 52}, {48, 52, 60, 64, 72, 76}},
        {"down over four octaves", ArpPattern::Down, 4, {60}, {96, 84, 72, 60}},
        {"up-down over two octaves", ArpPattern::UpDown, 2, {48, 55}, {48, 55, 60, 67, 60, 55}},
        {"random draws from the notes upwards", ArpPattern::Random, 2, {55, 48}, {48, 55, 60, 67}},
        {"notes above 127 are left out", ArpPattern::Up, 4, {100, 120}, {100, 112, 120, 124}},
        {"a note the octave above brings again sounds once",
         ArpPattern::Up,
         2,
         {48, 52, 60},
         {48, 52, 60, 64, 72}},
        {"as played, once each", ArpPattern::AsPlayed, 2, {60, 48}, {60, 48, 72}},
        {"octaves beyond four are four", ArpPattern::Up, 9, {1}, {1, 13, 25, 37}},
        {"nothing held", ArpPattern::UpDown, 2, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ArpNote> held;
        for (int n : c.played) held.push_back({static_cast<uint8_t>(n), 90});
        Notes cycle;
        for (const ArpNote& n : ArpCycle(held, c.pattern, c.octaves)) {
            cycle.push_back(n.note);
            EXPECT_EQ(n.velocity, 90);
        }
        EXPECT_EQ(cycle, c.cycle);
    }
}

TEST(ArpTiming, StepsLastTheirPartOfABeatAndSwingMovesTheOffBeats) {
    // A step is the rate's part of a beat: at 120 BPM a beat is 500 ms and a 1/8 step 250 ms.
    // Swing lengthens even steps and shortens odd ones by the same share, so 50 % gives 375 and
    // 125 ms, still 500 ms for the pair.
    const struct {
        int tempo, rate, swing;
        nanoseconds even, odd;
    } cases[] = {
        {120, 0, 0, 500ms, 500ms},              // 1/4
        {120, 1, 0, 250ms, 250ms},              // 1/8
        {120, 2, 0, 166666667ns, 166666667ns},  // 1/8 triplet
        {120, 3, 0, 125ms, 125ms},              // 1/16
        {120, 4, 0, 83333333ns, 83333333ns},    // 1/16 triplet
        {60, 5, 0, 125ms, 125ms},               // 1/32
        {300, 3, 0, 50ms, 50ms},                // the fastest tempo
        {30, 0, 0, 2s, 2s},                     // the slowest
        {10, 0, 0, 2s, 2s},                     // slower is the slowest
        {120, 1, 50, 375ms, 125ms},             // a pair keeps its time
        {120, 1, 75, 437500us, 62500us},        // the most swing
        {120, 1, 90, 437500us, 62500us},        // more is the most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tempo << " BPM, rate " << c.rate << ", swing " << c.swing);
        const nanoseconds length = StepLength(c.tempo, c.rate);
        EXPECT_EQ(SwungLength(length, c.swing, 0), c.even);
        EXPECT_EQ(SwungLength(length, c.swing, 1), c.odd);
        EXPECT_EQ(SwungLength(length, c.swing, 2), c.even);
    }
}

TEST_F(TimedPlayerTest, TheArpeggiatorPlaysTheChordOneNoteAStepInTime) {
    // A note sounds for the gate's share of its own step, swing included: at 50 % swing and a 10 %
    // gate, the first lasts 37.5 ms of 375 and the second 12.5 ms of 125.
    const struct {
        const char* what;
        std::function<void(ArpSettings&)> settings;
        std::vector<Timed> expected;  // in the first 520 ms
    } cases[] = {
        {"120 BPM, 1/16, gate 50 %, up",
         [](ArpSettings&) {},
         {On(0ms, 48), Off(62500us, 48), On(125ms, 52), Off(187500us, 52), On(250ms, 55),
          Off(312500us, 55), On(375ms, 60), Off(437500us, 60), On(500ms, 48)}},
        {"gate 100 %: each note ends as the next starts",
         [](ArpSettings& s) {
             s.gate = 100;
             s.rate = 0;
         },
         {On(0ms, 48), Off(500ms, 48), On(500ms, 52)}},
        {"gate 10 %, 1/8 with swing 50 %, down",
         [](ArpSettings& s) {
             s.gate = 10;
             s.rate = 1;
             s.swing = 50;
             s.pattern = ArpPattern::Down;
         },
         {On(0ms, 60), Off(37500us, 60), On(375ms, 55), Off(387500us, 55), On(500ms, 52)}},
        {"90 BPM, 1/8 triplet, up-down over two octaves",
         [](ArpSettings& s) {
             s.tempo = 90;
             s.rate = 2;
             s.octaves = 2;
             s.gate = 100;
             s.pattern = ArpPattern::UpDown;
         },
         {On(0ms, 48), Off(222222222ns, 48), On(222222222ns, 52), Off(444444444ns, 52),
          On(444444444ns, 55)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        // Back to the defaults, or one case's rate or swing would carry into the next through
        // Arp().
        p.timed.SetArp({});
        Arp(c.settings);
        p.panel.chordType = kMajor;
        const nanoseconds begin = Now();
        Press(0);
        RunUntil(begin + 520ms);
        std::vector<Timed> expected;
        for (Timed t : c.expected) expected.push_back({begin + t.at, t.word});
        EXPECT_EQ(heard, expected);
        Release(0);
        RunUntil(begin + 3s);
        EXPECT_FALSE(p.out.Sounds(48) || p.out.Sounds(52) || p.out.Sounds(55) || p.out.Sounds(60));
        EXPECT_FALSE(p.timed.ArpPlaying());
    }
}

// Every key's notes, the mouse's and the MIDI input's go into one pattern, each pitch once,
// with its own velocity; a key's release takes its notes out, and the last one ends it.
TEST_F(TimedPlayerTest, ThePatternIsEveryHeldNoteAndReleasesTakeTheirNotesOut) {
    Arp([](ArpSettings& s) { s.gate = 100; });
    p.panel.chordType = 0;
    Press(0, 'A');                                // 48
    SendChordOn(p.engine, 55, 70, 0x20000 + 55);  // the MIDI input's G, softer
    Press(7, 'G');                                // 55 again, from a key
    RunUntil(375ms);
    // Two holders have 55, yet it takes one place in the pattern, with the velocity of the one
    // played first: 70, not the key's 100.
    EXPECT_EQ(NoteOns(), (std::vector<Timed>{On(0ms, 48), On(125ms, 55, 70), On(250ms, 48),
                                             On(375ms, 55, 70)}));
    heard.clear();
    Release(0, 'A');
    RunUntil(625ms);
    EXPECT_EQ(NoteOns(), (std::vector<Timed>{On(500ms, 55, 70), On(625ms, 55, 70)}));
    heard.clear();
    SendNoteOff(p.engine, -1, 0x20000 + 55);
    RunUntil(750ms);  // G is the key's now, at the key's velocity
    // Let go just as a step has started: that note keeps its full gate, to 875 ms, and no step
    // follows.
    Release(7, 'G');
    RunUntil(2s);
    EXPECT_EQ(heard, (std::vector<Timed>{Off(750ms, 55), On(750ms, 55), Off(875ms, 55)}));
    EXPECT_FALSE(p.timed.ArpPlaying());
}

TEST_F(TimedPlayerTest, TheLatchKeepsThePatternUntilANewSetReplacesIt) {
    Arp([](ArpSettings& s) {
        s.latch = true;
        s.gate = 100;
    });
    p.panel.chordType = 0;
    Press(0, 'A');
    Press(4, 'D');  // C and E
    Release(0, 'A');
    Release(4, 'D');
    RunUntil(500ms);
    EXPECT_EQ(NoteOns(), (std::vector<Timed>{On(0ms, 48), On(125ms, 52), On(250ms, 48),
                                             On(375ms, 52), On(500ms, 48)}));
    // A new set, while none of the old is down: it replaces it, from its beginning, in time.
    heard.clear();
    // The step of 500 ms sounds until 625 ms. G finds no key of the pattern down and replaces the
    // latched notes, but neither cuts that step short nor moves the grid, so 55 waits for 625 ms.
    RunUntil(560ms);
    Press(7, 'G');
    Press(9, 'H');  // G and A, added while G is down
    RunUntil(750ms);
    EXPECT_EQ(NoteOns(), (std::vector<Timed>{On(625ms, 55), On(750ms, 57)}));
    Release(7, 'G');
    Release(9, 'H');
    // The latch let go: what it alone kept goes, and the pattern ends with the note sounding.
    heard.clear();
    RunUntil(800ms);
    // Unlike switching the arpeggiator off, this lets 57, started at 750 ms, play out its gate.
    Arp([](ArpSettings& s) { s.latch = false; });
    RunUntil(2s);
    EXPECT_EQ(heard, (std::vector<Timed>{Off(875ms, 57)}));
    EXPECT_FALSE(p.timed.ArpPlaying());
}

// Switched off, the arpeggiator stops at once; whatever a key's press sent, its release stops,
// whether the arpeggiator came on or went off in between.
TEST_F(TimedPlayerTest, SwitchingTheArpeggiatorLeavesNoNoteOn) {
    p.panel.chordType = kMajor;
    Press(0, 'A');  // straight: 48 52 55 60
    Arp([](ArpSettings&) {});
    Press(2, 'S');  // into the pattern: 50 54 57 62
    RunUntil(270ms);
    Release(0, 'A');  // its own four notes go off
    RunUntil(280ms);
    // 57 started at 250 ms and would end at 312.5 ms; switching off ends it at 280 ms. The release
    // that follows must send nothing more, so this note off stays the last message.
    Arp([](ArpSettings& s) { s.on = false; });
    Release(2, 'S');
    RunUntil(2s);
    test::ExpectEveryNoteOffOnce(Words());
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE(p.out.Sounds(static_cast<uint8_t>(note))) << note;
    EXPECT_EQ(heard.back(), Off(280ms, 57));
}

TEST_F(TimedPlayerTest, StoppingTimedPlayingEndsTheArpeggioAndItsLatchAtOnce) {
    Arp([](ArpSettings& s) { s.latch = true; });
    p.panel.chordType = kMajor;
    Press(0);
    // 52 started at 125 ms with a gate to 187.5 ms; the stop cuts it short.
    RunUntil(130ms);
    StopTimedPlaying(p.engine);
    EXPECT_EQ(heard.back(), Off(130ms, 52));
    RunUntil(2s);
    Release(0);
    EXPECT_EQ(heard.back(), Off(130ms, 52));
    EXPECT_FALSE(p.timed.ArpPlaying());
    // With the latch on, a release alone would leave the notes here; the stop is what empties the
    // list.
    EXPECT_TRUE(p.timed.ArpHeld().empty());
}

TEST_F(TimedPlayerTest, RandomDrawsOnlyHeldNotesAndNeverOneTwiceInARow) {
    Arp([](ArpSettings& s) {
        s.pattern = ArpPattern::Random;
        s.octaves = 2;
    });
    p.panel.chordType = kMajor;
    Press(0);
    // Steps from 0 to 199 times 125 ms, both ends included, make 200 note ons.
    RunUntil(125ms * 199);
    // Four notes over two octaves give seven pitches, not eight, as 48 an octave up is the 60
    // already held.
    const std::set<int> cycle = {48, 52, 55, 60, 64, 67, 72};
    std::map<int, int> drawn;
    int last = -1;
    const auto ons = NoteOns();
    ASSERT_EQ(ons.size(), 200u);
    for (const Timed& t : ons) {
        const int note = (t.word >> 8) & 0x7F;
        EXPECT_TRUE(cycle.contains(note)) << note;
        EXPECT_NE(note, last);
        last = note;
        ++drawn[note];
    }
    EXPECT_EQ(drawn.size(), cycle.size());
}

// A runner held up for a whole second plays the step due now, not the eight it missed; the
// pattern goes on where the grid has it.
TEST_F(TimedPlayerTest, ARunnerThatComesLateTakesUpTheGridWithoutARush) {
    Arp([](ArpSettings&) {});
    p.panel.chordType = kMajor;
    Press(0);
    heard.clear();
    // The clock jumps directly, since RunUntil would have sent each step at its time.
    p.clock.now += 1010ms;
    p.timed.RunDue();
    // The step played is the one the grid had at 1000 ms. It is eight steps on, and in a cycle of
    // four that comes back to 48.
    EXPECT_EQ(heard, (std::vector<Timed>{Off(1010ms, 48), On(1010ms, 48)}));
    // The end stays at 1000 + 62.5 = 1062.5 ms, so the late note is shortened instead of pushing
    // the pattern back.
    EXPECT_EQ(p.timed.NextDue(), p.clock.now + 52500us);  // its end, on the grid
    heard.clear();
    RunUntil(1125ms);
    EXPECT_EQ(NoteOns(), (std::vector<Timed>{On(1125ms, 52)}));
}

TEST(TapTempo, TheTempoOfTheLastFourTaps) {
    // The tempo is 60 s over the mean gap of the last four taps: 0, 400, 1000 and 1500 ms average
    // 500 ms, so 120 BPM. A gap of 2100 ms forgets the taps before it, while one of 1990 ms still
    // counts and gives 30.
    const struct {
        const char* what;
        std::vector<int> tapsMs;
        std::optional<int> tempo;  // after the last tap
    } cases[] = {
        {"one tap says nothing", {0}, std::nullopt},
        {"two taps half a second apart", {0, 500}, 120},
        {"four taps", {0, 500, 1000, 1500}, 120},
        {"the last four of five", {0, 1000, 1500, 2000, 2500}, 120},
        {"uneven taps average", {0, 400, 1000, 1500}, 120},
        {"a pause starts over", {0, 300, 2400, 2900}, 120},
        {"faster than 300 is 300", {0, 100}, 300},
        {"slower than 30: a pause, nothing", {0, 2500}, std::nullopt},
        {"just under the pause", {0, 1990}, 30},
        {"rounded", {0, 470}, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TapTempo taps;
        std::optional<int> tempo;
        // Each tap overwrites the answer, so only the last one is compared.
        for (int ms : c.tapsMs) tempo = taps.Tap(std::chrono::milliseconds(10000 + ms));
        EXPECT_EQ(tempo, c.tempo);
    }
}

}  // namespace
}  // namespace vornic
