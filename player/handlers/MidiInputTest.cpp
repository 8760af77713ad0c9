#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <map>

#include "player/choices/PlayerChoices.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/MidiInput.h"
#include "player/settings/RG.h"
#include "player/window/Mnu.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using Words = std::vector<uint32_t>;
using test::ExpectEveryNoteOffOnce;
using Loss = midi::MidiInDevice::Loss;

constexpr uint32_t Message(int status, int data1, int data2 = 0) {
    return static_cast<uint32_t>(status | data1 << 8 | data2 << 16);
}
constexpr uint32_t In(int note, int velocity, int channel = 0) {
    return Message(0x90 | channel, note, velocity);
}
constexpr uint32_t Out(int note, int channel = 0) {
    return Message(0x80 | channel, note);
}

class MidiInputTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(p.parts.inputChoice.SelectInput("Keys")); }
    void Chord(int type) {
        p.pl.List2->SetListIndex(type);
        p.pl.Label2->SetCaption(p.pl.List2->Text());
    }
    MidiInput& input() { return p.parts.midiInput; }

    test::MemoryPlayer p;
};

// A note on plays like a key press of that very note: the chord type and the transposition of
// the panel apply, with the note's own velocity, whatever octave button is lit and whatever
// channel the note came in on. Its note off, the release delay later, stops exactly those
// notes, though chord type and transposition changed in between.
TEST_F(MidiInputTest, ANoteOnPlaysTheChordOfItsNoteAndItsNoteOffStopsExactlyThat) {
    Chord(8);  // Major 9th
    p.pl.Label3->SetCaption("2");
    p.sound.SelectOctave(8);
    p.input->Play(In(60, 77, 3));
    EXPECT_EQ(p.TakeSent(), test::NoteOns({62, 66, 69, 73, 76}, 77));

    Chord(0);
    p.pl.Label3->SetCaption("-5");
    p.state.SustainTime = 2000;
    p.input->Play(Out(60, 3));
    EXPECT_TRUE(p.TakeSent().empty()) << "the release delay first";
    SendPendingReleases(p.parts.engine);
    EXPECT_EQ(p.TakeSent(), test::NoteOffs({62, 66, 69, 73, 76}));

    // A note on of velocity 0 is a note off; notes beyond 0-127 are not sent.
    p.state.SustainTime = 0;
    p.pl.Label3->SetCaption("0");
    Chord(10);  // Octave
    p.input->Play(In(120, 1));
    p.input->Play(In(120, 0));
    EXPECT_EQ(p.TakeSent(), (Words{NoteOnMessage(120, 1), NoteOffMessage(120)}));
}

// Every other channel message goes through as it came, on the chosen channel.
TEST_F(MidiInputTest, OtherChannelMessagesGoThroughOnTheChosenChannel) {
    p.parts.channelChoice.SelectChannel(6);
    p.TakeSent();
    const Words in = {
        Message(0xB2, 64, 127),  // sustain
        Message(0xB0, 1, 90),    // modulation
        Message(0xE1, 0, 0x50),  // pitch bend
        Message(0xD4, 70),       // channel pressure
        Message(0xA0, 60, 33),   // key pressure
        Message(0xCF, 12),       // program change
        Message(0xB0, 64, 0),
    };
    for (uint32_t word : in) p.input->Play(word);
    Words want;
    for (uint32_t word : in) want.push_back((word & ~0x0Fu) | 5);
    EXPECT_EQ(p.TakeSent(), want);
}

// A note within the on-screen keyboard's range lights its key (with the octave in use) until
// its note off; a key that the computer keyboard or the mouse also holds keeps its light until
// the last of them lets go.
TEST_F(MidiInputTest, NotesLightTheirKeysWhichTheOtherPlayersShare) {
    p.sound.SelectOctave(4);  // key 0 plays 48
    for (int note : {47, 48, 60, 77, 78}) p.input->Play(In(note, 100));
    EXPECT_TRUE(p.Lit(0));
    EXPECT_TRUE(p.Lit(12));
    EXPECT_TRUE(p.Lit(29));
    for (int key = 0; key < 30; ++key)
        EXPECT_EQ(p.Lit(key), key == 0 || key == 12 || key == 29) << key;
    p.sound.SelectOctave(5);  // the light goes where it was lit
    for (int note : {47, 48, 60, 77, 78}) p.input->Play(Out(note));
    for (int key = 0; key < 30; ++key) EXPECT_FALSE(p.Lit(key)) << key;

    p.sound.SelectOctave(4);
    p.keyboard.Picture1_KeyDown('A');  // key 0
    p.input->Play(In(48, 100));
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_TRUE(p.Lit(0)) << "the input still holds it";
    p.parts.mouseKeys.PL_MouseDown(1, 0, 3780 + 80, 3300);  // key 9
    p.input->Play(In(57, 100));
    p.parts.mouseKeys.PL_MouseUp(1, 0, 3780 + 80, 3300);
    EXPECT_TRUE(p.Lit(9)) << "the input still holds it";
    p.keyboard.Picture1_KeyDown('A');
    p.input->Play(Out(48));
    EXPECT_TRUE(p.Lit(0)) << "the keyboard still holds it";
    p.keyboard.Picture1_KeyUp('A');
    p.input->Play(Out(57));
    EXPECT_FALSE(p.Lit(0));
    EXPECT_FALSE(p.Lit(9));
}

// The input, the computer keyboard and the mouse hold their notes together: a note that two of
// them hold sounds until the last lets go, and a note on for a note that sounds strikes it again
// (its note off first).
TEST_F(MidiInputTest, TheInputSharesItsNotesWithTheKeyboardAndTheMouse) {
    p.sound.SelectOctave(4);           // A plays 48
    p.keyboard.Picture1_KeyDown('A');  // 48
    p.input->Play(In(48, 90));
    EXPECT_EQ(p.TakeSent(),
              (Words{NoteOnMessage(48, 100), NoteOffMessage(48), NoteOnMessage(48, 90)}));
    p.input->Play(Out(48));
    EXPECT_TRUE(p.TakeSent().empty()) << "the keyboard still holds it";
    EXPECT_TRUE(p.parts.out.Sounds(48));
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_EQ(p.TakeSent(), test::NoteOffs({48}));
    EXPECT_FALSE(p.parts.out.Sounds(48));

    p.input->Play(In(57, 80));
    p.parts.mouseKeys.PL_MouseDown(1, 0, 3780 + 80, 3300);  // key 9: 57
    p.parts.mouseKeys.PL_MouseUp(1, 0, 3780 + 80, 3300);
    EXPECT_TRUE(p.parts.out.Sounds(57)) << "the input still holds it";
    p.input->Play(Out(57));
    EXPECT_EQ(p.TakeSent(), (Words{NoteOnMessage(57, 80), NoteOffMessage(57),
                                   NoteOnMessage(57, 100), NoteOffMessage(57)}));
    EXPECT_FALSE(p.parts.out.Sounds(57));
}

// An output that loses its server while the input and the keyboard hold notes: nothing hangs,
// and no note is counted as sounding any more, whether the player goes back to the output
// before or is left without one.
TEST(MidiInputLostOutput, NotesHeldWhenTheOutputLosesItsServerCountAsReleased) {
    for (bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "an output chosen in this run" : "the output of the start");
        test::MemoryPlayer p;
        ASSERT_TRUE(p.parts.inputChoice.SelectInput("Keys"));
        std::shared_ptr<midi::MemoryMidiOut> lost = p.device;
        if (switched) {
            ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Second"));
            lost = p.second;
        }
        p.state.SustainTime = 2000;
        p.input->Play(In(60, 100));
        p.input->Play(In(64, 100));
        p.keyboard.Picture1_KeyDown('A');
        ASSERT_TRUE(p.parts.out.Sounds(60) && p.parts.out.Sounds(64) && p.parts.out.Sounds(48));
        lost->Lose();
        EXPECT_EQ(p.ends, 0);
        for (int note : {48, 60, 64}) EXPECT_FALSE(p.parts.out.Sounds(note)) << note;
        EXPECT_FALSE(p.Lit(12));
        EXPECT_TRUE(p.state.PendingReleases.empty()) << "nothing left to go off later";
        // The input plays on, on whatever output there is now.
        p.state.SustainTime = 0;
        p.input->Play(In(67, 100));
        if (switched) {
            EXPECT_EQ(p.device->messages.back(), NoteOnMessage(67, 100));
        }
        p.input->Play(Out(67));
        EXPECT_FALSE(p.parts.out.Sounds(67));
    }
}

// Whatever keeps the input's note offs from coming releases every note it holds: each goes off
// once, its key goes dark, and its real note off later sends nothing more.
TEST(MidiInputReleases, EverythingThatCutsTheInputOffReleasesItsNotes) {
    struct Case {
        const char* what;
        std::function<void(test::MemoryPlayer&)> act;
        bool stillListening;
    };
    const Case cases[] = {
        {"panic", [](test::MemoryPlayer& p) { p.sound.Panic(); }, true},
        {"another output",
         [](test::MemoryPlayer& p) { p.parts.outputChoice.SwitchOutput("Second"); }, true},
        {"another channel", [](test::MemoryPlayer& p) { p.parts.channelChoice.SelectChannel(2); },
         true},
        {"another input", [](test::MemoryPlayer& p) { p.parts.inputChoice.SelectInput("Pads"); },
         false},
        {"no input", [](test::MemoryPlayer& p) { p.parts.inputChoice.SelectInput("None"); }, false},
        {"a connection removed", [](test::MemoryPlayer& p) { p.input->Lose(Loss::Disconnected); },
         true},
        {"the input gone", [](test::MemoryPlayer& p) { p.input->Lose(Loss::Gone); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryPlayer p;
        ASSERT_TRUE(p.parts.inputChoice.SelectInput("Keys"));
        p.state.SustainTime = 2000;
        p.input->Play(In(60, 100));
        ASSERT_TRUE(p.Lit(12));
        c.act(p);
        SendPendingReleases(p.parts.engine);  // the release delay is over
        EXPECT_FALSE(p.Lit(12));
        ExpectEveryNoteOffOnce(p.device->messages);
        EXPECT_TRUE(p.second->messages.empty() ||
                    p.second->messages == Words{ProgramChangeMessage(0)});
        QCoreApplication::processEvents();  // a device that is gone closes after it told
        EXPECT_EQ(p.input->IsOpen(), c.stillListening);
        EXPECT_EQ(p.parts.midiInput.Current() == "Keys", c.stillListening);
        const Words before = p.device->messages;
        p.input->Play(Out(60));
        SendPendingReleases(p.parts.engine);
        EXPECT_EQ(p.device->messages, before) << "nothing more goes off";
    }
}

// The MIDI Input list: None first, then the inputs, the one listened to checked. The choice is
// kept under Options; --input chooses one for a run and leaves the kept one; one that does not
// open says so and the input before it comes back.
TEST_F(MidiInputTest, TheChoiceComesFromTheMenuAndIsKept) {
    Mnu& mnu = p.parts.chrome.MnuWindow();
    auto items = [&] {
        emit mnu.inputMenu->Opening();
        std::vector<std::pair<QString, bool>> shown;
        for (forms::MenuItem* item : mnu.inputMenu->Items())
            shown.emplace_back(item->Caption(), item->Checked());
        return shown;
    };
    using Shown = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(items(), (Shown{{"None", false}, {"Keys", true}, {"Pads", false}}));
    emit mnu.inputMenu->Items()[2]->Click();
    EXPECT_EQ(input().Current(), "Pads");
    EXPECT_TRUE(p.otherInput->IsOpen());
    EXPECT_FALSE(p.input->IsOpen());
    EXPECT_EQ(items(), (Shown{{"None", false}, {"Keys", false}, {"Pads", true}}));

    auto stored = [&] {
        return ReadRegString(p.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "MidiInput")
            .GetText();
    };
    p.parts.choices.Save();
    EXPECT_EQ(stored(), "Pads");
    p.parts.inputChoice.SelectInput("None");
    EXPECT_EQ(items()[0], (std::pair<QString, bool>{"None", true}));
    p.parts.choices.Restore();
    p.parts.inputChoice.StartInput("");  // the kept one
    EXPECT_EQ(input().Current(), "Pads");
    p.parts.inputChoice.StartInput("Keys");  // this run's
    EXPECT_EQ(input().Current(), "Keys");
    p.parts.choices.Save();
    EXPECT_EQ(stored(), "Pads") << "a run's own input is not kept";

    p.otherInput->refuseOpen = true;
    EXPECT_FALSE(p.parts.inputChoice.SelectInput("Pads"));
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].text, "Unable to open the MIDI input \"Pads\".");
    EXPECT_EQ(input().Current(), "Keys") << "back to the input before";
    EXPECT_FALSE(p.parts.inputChoice.SelectInput("Gone"));
    EXPECT_EQ(input().Current(), "Keys");
    p.parts.inputChoice.SelectInput("None");
    p.parts.choices.Save();
    EXPECT_EQ(stored(), "None");
}

}  // namespace
}  // namespace vornic
