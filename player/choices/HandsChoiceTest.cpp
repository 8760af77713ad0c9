#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "player/choices/HandsChoice.h"
#include "player/engine/Hands.h"
#include "player/engine/MidiMessages.h"
#include "player/keymaps/KeyMap.h"
#include "player/settings/RG.h"
#include "player/settings/SoundOptions.h"
#include "player/window/StateBadges.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/MidiFileReader.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using Words = std::vector<uint32_t>;

// A message on MIDI channel `channel` (1-16).
uint32_t Ch(int channel, uint32_t word) {
    return (word & ~0x0Fu) | static_cast<uint32_t>(channel - 1);
}
Words OnCh(int channel, const Words& words) {
    Words out;
    for (uint32_t w : words) out.push_back(Ch(channel, w));
    return out;
}
Words Sound(int channel, int bank, int program) {
    return OnCh(channel, {ControlChangeMessage(0, static_cast<uint8_t>(bank >> 7)),
                          ControlChangeMessage(32, static_cast<uint8_t>(bank & 0x7F)),
                          ProgramChangeMessage(static_cast<uint8_t>(program))});
}
Words Cat(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class HandsChoiceTest : public testing::Test {
  protected:
    HandsChoiceTest() {
        // Mode I: A is on-screen key 0 (C3 with octave button 4), K key 12 (C4).
        p.pl.List2->SetListIndex(1);  // Major
    }
    void Tap(int16_t code) {
        p.keyboard.Picture1_KeyDown(code);
        p.keyboard.Picture1_KeyUp(code);
    }
    HandsChoice& hands() { return p.parts.handsChoice; }
    test::MemoryPlayer p;
};

// Split at C4, the lower part on channel 2 an octave down, the upper on channel 1 with Major
// chords: each key's notes land on its part's channel, and its release stops them there.
TEST_F(HandsChoiceTest, ASplitPlaysEachPartOnItsChannel) {
    hands().SetLowerChannel(2);
    hands().SetLowerOctaves(-1);
    EXPECT_TRUE(p.TakeSent().empty()) << "no part plays before the split";
    hands().SetSplitKey(12);
    EXPECT_TRUE(p.state.Hands.split);
    EXPECT_EQ(p.TakeSent(), Sound(2, 0, 32)) << "the lower part's sound, on its channel";

    const struct {
        const char* what;
        int16_t key;
        Words on, off;
    } keys[] = {
        {"A: C3, the lower part's single note an octave down", 'A', OnCh(2, test::NoteOns({36})),
         OnCh(2, test::NoteOffs({36}))},
        {"L: D4, above the split: a Major chord on channel 1", 'L', test::NoteOns({62, 66, 69, 74}),
         test::NoteOffs({62, 66, 69, 74})},
        {"J: B3, just below the split", 'J', OnCh(2, test::NoteOns({47})),
         OnCh(2, test::NoteOffs({47}))},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        p.keyboard.Picture1_KeyDown(k.key);
        EXPECT_EQ(p.TakeSent(), k.on);
        p.keyboard.Picture1_KeyUp(k.key);
        EXPECT_EQ(p.TakeSent(), k.off);
    }

    // A key held across the split's end is released where it was struck.
    p.keyboard.Picture1_KeyDown('A');
    hands().SetSplit(false);
    p.TakeSent();
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_EQ(p.TakeSent(), OnCh(2, test::NoteOffs({36})));
    Tap('A');
    EXPECT_EQ(p.TakeSent(),
              Cat({test::NoteOns({48, 52, 55, 60}), test::NoteOffs({48, 52, 55, 60})}));
}

// The lower part's own chord type; a MIDI keyboard's note below the split's note and a map's
// note of its own fall to the lower part as well; the octave buttons move both parts.
TEST_F(HandsChoiceTest, TheLowerPartTakesEveryKindOfNoteBelowTheSplit) {
    hands().SetLowerChord(10);  // Octave
    hands().SetSplitKey(12);
    p.TakeSent();
    Tap('A');
    EXPECT_EQ(p.TakeSent(),
              Cat({OnCh(2, test::NoteOns({48, 60})), OnCh(2, test::NoteOffs({48, 60}))}));
    ASSERT_TRUE(p.parts.midiInput.Select("Keys"));
    p.input->Play(NoteOnMessage(50, 90));
    EXPECT_EQ(p.TakeSent(), OnCh(2, Words{NoteOnMessage(50, 90), NoteOnMessage(62, 90)}));
    p.input->Play(NoteOffMessage(50));
    p.TakeSent();
    p.sound.SelectOctave(5);  // key 0 plays C4 now, and the split key C5
    Tap('A');
    EXPECT_EQ(p.TakeSent(),
              Cat({OnCh(2, test::NoteOns({60, 72})), OnCh(2, test::NoteOffs({60, 72}))}));
}

// A layer doubles each note of the upper part on its channel with its share of the velocity;
// the lower part is not layered. Both parts' channels show on the badge.
TEST_F(HandsChoiceTest, ALayerDoublesTheUpperPart) {
    hands().SetLayerChannel(3);
    hands().SetLayerVelocity(50);
    hands().SetLayer(true);
    EXPECT_EQ(p.TakeSent(), Sound(3, 0, 48));
    p.keyboard.Picture1_KeyDown('K');
    Words on;
    for (int note : {60, 64, 67, 72})
        on.insert(on.end(), {NoteOnMessage(static_cast<uint8_t>(note), 100),
                             Ch(3, NoteOnMessage(static_cast<uint8_t>(note), 50))});
    EXPECT_EQ(p.TakeSent(), on);
    p.keyboard.Picture1_KeyUp('K');
    Words off;
    for (int note : {60, 64, 67, 72})
        off.insert(off.end(), {Ch(3, NoteOffMessage(static_cast<uint8_t>(note))),
                               NoteOffMessage(static_cast<uint8_t>(note))});
    EXPECT_EQ(p.TakeSent(), off);

    hands().SetSplitKey(12);
    p.TakeSent();
    Tap('A');
    EXPECT_EQ(p.TakeSent(), Cat({OnCh(2, test::NoteOns({48})), OnCh(2, test::NoteOffs({48}))}))
        << "the lower part alone";
    EXPECT_EQ(p.parts.expression.Badges()->Texts(), QStringList{"CH 1+2+3"});
    // The sustain pedal goes down on every part's channel.
    p.keyboard.Picture1_KeyDown(160);
    EXPECT_EQ(p.TakeSent(), (Words{SustainPedalMessage(true), Ch(2, SustainPedalMessage(true)),
                                   Ch(3, SustainPedalMessage(true))}));
    p.keyboard.Picture1_KeyUp(160);
    hands().SetLayer(false);
    hands().SetSplit(false);
    EXPECT_TRUE(p.parts.expression.Badges()->Texts().isEmpty());
}

// Set Split Point... takes the next key: a computer key of the map, or a click on the keyboard;
// a key that plays no on-screen key leaves the point as it was. The words of a map switch them.
TEST_F(HandsChoiceTest, TheSplitPointIsTheNextKeyPressedAndKeysSwitchTheHands) {
    hands().AskSplitPoint();
    p.keyboard.Picture1_KeyDown('D');  // key 4
    QCoreApplication::processEvents();
    p.keyboard.Picture1_KeyUp('D');
    EXPECT_EQ(p.state.Hands.splitKey, 4);
    EXPECT_TRUE(p.state.Hands.split);
    EXPECT_FALSE(hands().AskingSplitPoint());
    p.TakeSent();
    Tap('D');  // plays again, in the upper part
    EXPECT_EQ(p.TakeSent().front(), NoteOnMessage(52, 100));

    hands().AskSplitPoint();
    p.parts.mouseKeys.PL_MouseDown(1, 0, 3780 + 80, 3300);  // key 9
    QCoreApplication::processEvents();
    p.parts.mouseKeys.PL_MouseUp(1, 0, 3780 + 80, 3300);
    EXPECT_EQ(p.state.Hands.splitKey, 9);

    hands().AskSplitPoint();
    Tap(27);  // Esc: no on-screen key
    QCoreApplication::processEvents();
    EXPECT_EQ(p.state.Hands.splitKey, 9);
    EXPECT_FALSE(hands().AskingSplitPoint());

    const KeyMapReading reading = ReadKeyMap("FK05 split\nFK06 layer\nAC01 key 0\n");
    ASSERT_TRUE(reading.faults.empty());
    p.keyboard.UseOtherMap(reading.map);
    Tap(116);  // F5
    EXPECT_FALSE(p.state.Hands.split);
    Tap(117);  // F6
    EXPECT_TRUE(p.state.Hands.layer);
}

// The hands are kept; the next start puts them in use once the window's own instrument has gone
// out, with each part's sound; a new output and a recording start with them too.
TEST_F(HandsChoiceTest, TheHandsAreKeptAndEveryOutputAndRecordingGetsTheirSounds) {
    hands().SetLowerChannel(5);
    hands().SetLowerSound({8, 38});
    hands().SetSplitKey(7);
    hands().SetLayerSound({0, 49});
    hands().SetLayer(true);
    hands().Save();
    const SoundOptions kept = ReadSoundOptions(p.store);
    ASSERT_TRUE(kept.hands);
    EXPECT_EQ(kept.hands->lower.bank, 8);
    EXPECT_EQ(kept.hands->splitKey, 7);
    EXPECT_TRUE(kept.hands->layer);

    test::MemoryPlayer next;  // the next start, with what was kept
    WriteSoundOptions(next.store, kept);
    next.parts.handsChoice.Restore();
    next.sound.ApplyInstrument();  // the first activation's
    next.parts.handsChoice.AfterFirstActivation();
    EXPECT_EQ(next.TakeSent(), Cat({Words{ProgramChangeMessage(0)}, Sound(5, 8, 38),
                                    OnCh(3, Words{ProgramChangeMessage(49)})}));
    EXPECT_EQ(next.state.Hands.splitKey, 7);
    EXPECT_EQ(next.state.Hands.layered.channel, 2);

    ASSERT_TRUE(next.parts.outputChoice.SwitchOutput("Second"));
    EXPECT_EQ(next.second->messages, Cat({Words{ProgramChangeMessage(0)}, Sound(5, 8, 38),
                                          OnCh(3, Words{ProgramChangeMessage(49)})}));

    const std::filesystem::path take = next.dir / "take.mid";
    ASSERT_TRUE(next.parts.recordingChoice.StartRecording(take));
    next.parts.recordingChoice.StopRecording();
    EXPECT_EQ(test::ReadRecording(take).Words(),
              Cat({Words{ProgramChangeMessage(0)}, Sound(5, 8, 38),
                   OnCh(3, Words{ProgramChangeMessage(49)})}));
}

}  // namespace
}  // namespace vornic
