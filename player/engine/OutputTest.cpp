#include <gtest/gtest.h>

#include <functional>

#include "player/engine/MidiMessages.h"
#include "player/engine/Output.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using Words = std::vector<uint32_t>;
using test::Cat;
using test::ResetWords;

// A message on channel `channel` (0-15).
uint32_t On(uint32_t word, int channel) {
    // The channel sits in the low four bits of the status byte, the lowest byte of the word. A
    // note on for 48 at velocity 100 is 0x00643090, and on channel 9 it becomes 0x00643099.
    return (word & ~0x0Fu) | static_cast<uint32_t>(channel);
}

// The holders of each note are counted: what goes out for each way of holding and letting go.
TEST(Output, ANoteGoesOffWhenItsLastHolderLetsGo) {
    const uint32_t on48 = NoteOnMessage(48, 100), off48 = NoteOffMessage(48);
    const struct {
        const char* what;
        std::function<void(Output&, PlayerState&)> play;
        Words sent;
        // What the device heard is a stream a sequencer reads: no note on twice before its
        // note off (a note on of velocity 0 alone is the source's own note off).
        bool balanced = true;
    } cases[] = {
        {"one holder",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.NoteOff(1, 48);
         },
         {on48, off48}},
        {"two holders: struck again (its note off first), off after the second lets go",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.NoteOn(2, 48, 100);
             o.NoteOff(1, 48);
             o.NoteOff(2, 48);
         },
         {on48, off48, on48, off48}},
        {"one holder that struck it twice lets go twice",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.NoteOn(1, 48, 100);
             o.NoteOff(1, 48);
             o.NoteOff(1, 48);
         },
         {on48, off48, on48, off48}},
        {"three holders strike it in turn, and let go in another order",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.NoteOn(2, 48, 90);
             o.NoteOff(1, 48);
             o.NoteOn(3, 48, 80);
             o.NoteOff(3, 48);
             o.NoteOff(2, 48);
         },
         {on48, off48, NoteOnMessage(48, 90), off48, NoteOnMessage(48, 80), off48}},
        {"a release by one that does not hold the note",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.NoteOff(2, 48);
             o.NoteOff(1, 48);
         },
         {on48, off48}},
        {"velocity 0 alone goes out; beside a holder it would stop the note, so it does not",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 0);
             o.NoteOff(1, 48);
             o.NoteOn(1, 48, 100);
             o.NoteOn(2, 48, 0);
             o.NoteOff(1, 48);
             o.NoteOff(2, 48);
         },
         {NoteOnMessage(48, 0), off48, on48, off48},
         false},
        {"a release after a reset still goes out, unless the note is held again",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.NoteOn(1, 50, 100);
             o.Reset();
             o.NoteOff(1, 48);
             o.NoteOn(2, 50, 100);
             o.NoteOff(1, 50);
             o.NoteOff(2, 50);
         },
         Cat(Cat(Words{on48, NoteOnMessage(50, 100)}, ResetWords()),
             {off48, NoteOnMessage(50, 100), NoteOffMessage(50)})},
        {"a change of channel stops what sounds on the old one",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.NoteOn(2, 48, 100);
             o.SetChannel(9);
             o.NoteOn(1, 50, 100);
             o.NoteOff(1, 50);
         },
         {on48, off48, on48, off48, On(NoteOnMessage(50, 100), 9), On(NoteOffMessage(50), 9)}},
        {"a change of channel lifts the pedal on the old one and puts it down on the new",
         [](Output& o, PlayerState&) {
             o.Send(SustainPedalMessage(true));
             o.NoteOn(1, 48, 100);
             o.NoteOff(1, 48);
             o.SetChannel(9);
             o.Send(SustainPedalMessage(false));
         },
         {SustainPedalMessage(true), on48, off48, SustainPedalMessage(false),
          On(SustainPedalMessage(true), 9), On(SustainPedalMessage(false), 9)}},
        {"a hold goes off on the channel it was made on, however the channel changed since",
         [](Output& o, PlayerState& s) {
             o.NoteOn(1, 48, 100);
             s.Channel = 5;
             o.NoteOff(1, 48);
         },
         {on48, off48}},
        {"note words given to Send are counted too",
         [](Output& o, PlayerState&) {
             o.NoteOn(1, 48, 100);
             o.Send(NoteOnMessage(48, 90));
             o.NoteOff(1, 48);
             o.Send(NoteOnMessage(48, 0));  // a note off by another name
         },
         {on48, off48, NoteOnMessage(48, 90), off48}},
        {"a note the pedal rings on is struck again without a note off: it had one",
         [](Output& o, PlayerState&) {
             o.Send(SustainPedalMessage(true));
             o.NoteOn(1, 48, 100);
             o.NoteOff(1, 48);
             o.NoteOn(1, 48, 100);
             o.NoteOff(1, 48);
             o.Send(SustainPedalMessage(false));
         },
         {SustainPedalMessage(true), on48, off48, on48, off48, SustainPedalMessage(false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::EnginePlayer p;
        c.play(p.out, p.state);
        EXPECT_EQ(p.device->messages, c.sent);
        if (c.balanced) test::ExpectBalancedStream(p.device->messages);
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE(p.out.Sounds(static_cast<uint8_t>(note))) << note;
    }
}

// What sounds can be asked, and a listener hears of each change of it.
TEST(Output, TellsWhatSoundsOnTheCurrentChannel) {
    test::EnginePlayer p;
    int changes = 0;
    p.out.WhenSoundsChange([&] { ++changes; });
    p.out.NoteOn(1, 60, 100);
    p.out.NoteOn(2, 60, 100);  // sounded already
    p.out.NoteOn(1, 64, 100);
    // Two changes for three strikes: the second strike of 60 went out but changed nothing in what
    // sounds.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(p.out.Sounds(60));
    EXPECT_TRUE(p.out.Sounds(64));
    EXPECT_FALSE(p.out.Sounds(62));
    p.out.NoteOff(1, 60);
    EXPECT_TRUE(p.out.Sounds(60)) << "2 holds it";
    EXPECT_EQ(changes, 2);
    p.out.NoteOff(2, 60);
    EXPECT_FALSE(p.out.Sounds(60));
    EXPECT_EQ(changes, 3);
    p.out.SetChannel(3);
    EXPECT_FALSE(p.out.Sounds(64));
    // Stopping 64 on the old channel is the fourth change.
    EXPECT_EQ(changes, 4);
    p.out.NoteOn(1, 64, 100);
    EXPECT_TRUE(p.out.Sounds(64));
    p.out.Reset();
    EXPECT_FALSE(p.out.Sounds(64));
    // The strike of 64 on channel 3 was the fifth change, the reset the sixth.
    EXPECT_EQ(changes, 6);
    p.out.Reset();  // nothing sounded: no change
    EXPECT_EQ(changes, 6);
}

// A note let go of under the sustain pedal rings on: it sounds until the pedal lifts.
TEST(Output, ANoteLetGoOfUnderThePedalSoundsUntilThePedalLifts) {
    test::EnginePlayer p;
    int changes = 0;
    p.out.WhenSoundsChange([&] { ++changes; });
    p.out.Send(SustainPedalMessage(true));
    p.out.NoteOn(1, 60, 100);
    p.out.NoteOn(1, 64, 100);
    p.out.NoteOff(1, 60);
    EXPECT_TRUE(p.out.Sounds(60)) << "the pedal holds it";
    // Only the two strikes counted; neither the pedal going down nor the release of 60 under it
    // changed what sounds.
    EXPECT_EQ(changes, 2);
    // Struck again under the pedal and let go again: it rang all along.
    p.out.NoteOn(2, 60, 100);
    p.out.NoteOff(2, 60);
    EXPECT_EQ(changes, 2);
    // The pedal lifts: what only the pedal held stops, what a key holds sounds on.
    p.out.Send(SustainPedalMessage(false));
    EXPECT_FALSE(p.out.Sounds(60));
    EXPECT_TRUE(p.out.Sounds(64));
    // One change for the lift, which ended 60 alone.
    EXPECT_EQ(changes, 3);
    p.out.NoteOff(1, 64);
    EXPECT_FALSE(p.out.Sounds(64));
    // Every note off and the pedal went out as they came.
    EXPECT_EQ(p.device->messages,
              (Words{SustainPedalMessage(true), NoteOnMessage(60, 100), NoteOnMessage(64, 100),
                     NoteOffMessage(60), NoteOnMessage(60, 100), NoteOffMessage(60),
                     SustainPedalMessage(false), NoteOffMessage(64)}));

    // A reset lifts the pedal with everything else.
    p.out.Send(SustainPedalMessage(true));
    p.out.NoteOn(1, 67, 100);
    p.out.NoteOff(1, 67);
    EXPECT_TRUE(p.out.Sounds(67));
    p.out.Reset();
    EXPECT_FALSE(p.out.Sounds(67));
    // Had the reset left the pedal marked as down, this release would leave 67 ringing.
    p.out.NoteOn(1, 67, 100);
    p.out.NoteOff(1, 67);
    EXPECT_FALSE(p.out.Sounds(67)) << "the pedal was lifted by the reset";
}

}  // namespace
}  // namespace vornic
