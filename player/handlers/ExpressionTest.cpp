#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "platform/forms/Twips.h"
#include "platform/keypositions/KeyPositions.h"
#include "player/handlers/Expression.h"
#include "player/handlers/KeysHelp.h"
#include "player/keymaps/KeyMap.h"
#include "player/resources/PLDescription.h"
#include "player/window/HelpSheet.h"
#include "player/window/StateBadges.h"
#include "player/window/ValueFlash.h"
#include "tests/support/Announcements.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using Words = std::vector<uint32_t>;
using test::Cat;
using test::ResetWords;

constexpr int16_t kHome = 36, kEnd = 35, kInsert = 45, kDelete = 46, kF1 = 112, kF11 = 122,
                  kF12 = 123, kCapsLock = 20, kLeftShift = 160, kEsc = 27, kDownArrow = 40;
const uint32_t kPedalDown = SustainPedalMessage(true), kPedalUp = SustainPedalMessage(false);

bool IsBend(uint32_t w) {
    return (w & 0xF0) == kPitchBendStatus;
}
int BendValue(uint32_t w) {
    return int((w >> 8) & 0x7F) | int((w >> 16) & 0x7F) << 7;
}

// The expression controls of the composition root's player, played from its keyboard; the bend
// runs on the program's own clock and timer, so the test waits for it to come to rest.
class ExpressionTest : public testing::Test {
  protected:
    ExpressionTest() : p(testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    void Down(int16_t code) { p.keyboard.Picture1_KeyDown(code, 0); }
    void Up(int16_t code) { p.keyboard.Picture1_KeyUp(code, 0); }
    void Tap(int16_t code) {
        Down(code);
        Up(code);
    }
    Expression& e() { return p.parts.expression; }
    // Runs the window system's events until the bend rests (5 s at most).
    void UntilBendRests() {
        QElapsedTimer timer;
        timer.start();
        while (!e().Bend().AtRest() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_TRUE(e().Bend().AtRest());
    }
    static Words Bends(const Words& words) {
        Words bends;
        std::copy_if(words.begin(), words.end(), std::back_inserter(bends), IsBend);
        return bends;
    }
    void Wheel(QPointF at, int eighths, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(at, p.pl.mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&p.pl, &event);
    }
    static QPointF OnKey(int key) {
        const resources::KeyArea& a = resources::PLKeyAreas()[static_cast<size_t>(key)];
        return QPointF(forms::TwipsToPixelsX(a.left + a.width / 2),
                       forms::TwipsToPixelsY(a.top + a.height - 120));
    }

    test::MemoryPlayer p;
};

// Home up and back, End down and back: a glide of bend messages each way that ends on the
// centre itself; the key's repeats change nothing, and the notes are not touched.
TEST_F(ExpressionTest, HomeAndEndBendWhileHeldAndSpringBackToTheCentre) {
    for (const int16_t key : {kHome, kEnd}) {
        SCOPED_TRACE(key == kHome ? "Home" : "End");
        Down(key);
        Down(key);  // a repeat
        UntilBendRests();
        Down(key);
        const Words up = p.TakeSent();
        ASSERT_FALSE(up.empty());
        EXPECT_EQ(Bends(up), up) << "nothing but bends";
        EXPECT_EQ(BendValue(up.back()), key == kHome ? kPitchBendTop : 0);
        for (size_t i = 1; i < up.size(); ++i)
            EXPECT_EQ(BendValue(up[i]) > BendValue(up[i - 1]), key == kHome);
        EXPECT_GE(up.size(), 5u);
        EXPECT_LE(up.size(), 21u);

        Up(key);
        UntilBendRests();
        const Words back = p.TakeSent();
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(back.back(), PitchBendMessage(kPitchBendCentre));
        EXPECT_EQ(e().Flash()->Title(), "Pitch bend");
        EXPECT_EQ(e().Flash()->Value(), "+0.00 st");
    }
    EXPECT_FALSE(p.Lit(0));
}

// A screen reader hears where the bend arrives, not each step: at either end, and back at the
// centre from there; a bend that springs back before it got to the end says nothing.
TEST_F(ExpressionTest, TheBendIsSaidWhereItArrives) {
    test::HeardAnnouncements heard;
    Down(kHome);
    Down(kHome);  // a repeat
    UntilBendRests();
    EXPECT_EQ(heard.Take(), QStringList({"Pitch bend full up"}));
    Up(kHome);
    UntilBendRests();
    EXPECT_EQ(heard.Take(), QStringList({"Pitch bend centre"}));
    Down(kEnd);
    UntilBendRests();
    Up(kEnd);
    UntilBendRests();
    EXPECT_EQ(heard.Take(), QStringList({"Pitch bend full down", "Pitch bend centre"}));
    Wheel(OnKey(3), 120);  // half a semitone, and back
    UntilBendRests();
    EXPECT_EQ(heard.Take(), QStringList());
}

// The keys that no layout uses run the controls; the layouts never see them.
TEST_F(ExpressionTest, TheTableBindsKeysNoLayoutUses) {
    for (const ExpressionKey& row : ExpressionKeys()) {
        SCOPED_TRACE(row.key);
        for (const KeyLayout* layout : {&kModeI, &kModeII}) {
            EXPECT_FALSE(NoteIndexOf(*layout, row.keyCode));
            EXPECT_EQ(ControlKeyOf(*layout, row.keyCode), nullptr);
        }
    }
}

// Insert and Delete step the modulation (controller 1) by 16, held keys repeating; at either
// end a press sends nothing more. Ctrl + wheel moves it 8 a notch anywhere on the window.
TEST_F(ExpressionTest, InsertDeleteAndCtrlWheelMoveTheModulation) {
    const struct {
        const char* what;
        std::function<void()> play;
        Words sent;
        int now;
    } cases[] = {
        {"Insert three times, one of them a repeat",
         [&] {
             Tap(kInsert);
             Down(kInsert);
             Down(kInsert);
             Up(kInsert);
         },
         {ModulationMessage(16), ModulationMessage(32), ModulationMessage(48)},
         48},
        {"Delete", [&] { Tap(kDelete); }, {ModulationMessage(32)}, 32},
        {"up to the top and past it",
         [&] {
             for (int i = 0; i < 8; ++i) Tap(kInsert);
         },
         {ModulationMessage(48), ModulationMessage(64), ModulationMessage(80),
          ModulationMessage(96), ModulationMessage(112), ModulationMessage(127)},
         127},
        {"down from the top lands on the grid",
         [&] { Tap(kDelete); },
         {ModulationMessage(112)},
         112},
        {"Ctrl + wheel, one notch down, over the panel",
         [&] {
             Wheel({60, 20}, -120, Qt::ControlModifier);
         },
         {ModulationMessage(104)},
         104},
        {"Ctrl + wheel over the keys, a fine wheel's small turns add up",
         [&] {
             for (int i = 0; i < 3; ++i) Wheel(OnKey(3), 5, Qt::ControlModifier);
         },
         {ModulationMessage(105)},
         105},
    };
    p.TakeSent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.play();
        EXPECT_EQ(p.TakeSent(), c.sent);
        EXPECT_EQ(e().Modulation(), c.now);
        EXPECT_EQ(e().Flash()->Title(), "Modulation");
        EXPECT_EQ(e().Flash()->Value(), QString::number(c.now));
    }
    EXPECT_TRUE(e().Bend().AtRest()) << "Ctrl + wheel bends nothing";
}

// Once moved, the modulation goes out again after every program change: a new instrument, a
// channel change (on the new channel) and an output switch (on the new device). Never moved,
// nothing is added.
TEST_F(ExpressionTest, TheModulationIsSentAgainAfterEveryProgramChange) {
    Tap(kDownArrow);
    EXPECT_EQ(p.TakeSent(), Words{ProgramChangeMessage(1)});

    Tap(kInsert);
    p.TakeSent();
    Tap(kDownArrow);
    EXPECT_EQ(p.TakeSent(), (Words{ProgramChangeMessage(2), ModulationMessage(16)}));
    p.parts.channelChoice.SelectChannel(3);
    EXPECT_EQ(p.TakeSent(), (Words{0x02C2, 0x1001B2}));
    p.parts.outputChoice.SwitchOutput("Second");
    EXPECT_EQ(p.second->messages, (Words{0x02C2, 0x1001B2}));
}

// F11 and F12 move the velocity slider by 8, as if dragged: the slider's value, the velocity
// of the next note and what the window shows follow; a held key repeats.
TEST_F(ExpressionTest, F11AndF12StepTheVelocitySlider) {
    p.sound.mVOL().SetRange(Variant::Int32(127000));
    p.sound.mVOL().ASetValue(Variant::Int32(127000));
    p.sound.TakeVelocity();
    const struct {
        const char* what;
        std::function<void()> play;
        int velocity;
    } cases[] = {
        {"F11 from the top", [&] { Tap(kF11); }, 120},
        {"F11 held: three presses",
         [&] {
             Down(kF11);
             Down(kF11);
             Down(kF11);
             Up(kF11);
         },
         96},
        {"F12", [&] { Tap(kF12); }, 104},
        {"F12 past the top",
         [&] {
             for (int i = 0; i < 5; ++i) Tap(kF12);
         },
         127},
        // At 0 every note on is a note off to a synthesizer, and the keyboard would seem dead.
        {"F11 held to the bottom stops at the lowest step above 0",
         [&] {
             for (int i = 0; i < 20; ++i) Down(kF11);
             Up(kF11);
         },
         8},
        {"F11 below that step leaves a velocity dragged there",
         [&] {
             p.sound.mVOL().ASetValue(Variant::Int32(5000));
             p.sound.TakeVelocity();
             Tap(kF11);
         },
         5},
        {"F12 from there", [&] { Tap(kF12); }, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.play();
        EXPECT_EQ(p.sliders.mVOL.BValue().ToDouble().value, c.velocity * 1000.0);
        EXPECT_EQ(p.state.Velocity, c.velocity);
        EXPECT_EQ(e().Flash()->Value(), QString::number(c.velocity));
        p.TakeSent();
        Tap('A');
        EXPECT_EQ(p.TakeSent(), (Words{NoteOnMessage(48, c.velocity), NoteOffMessage(48)}));
    }
}

// Caps Lock latches the pedal: it stays down across key presses and Shift, the next Caps Lock
// lets it go (unless Shift still holds it), and panic lifts it with the reset. The window shows
// the latch while it holds.
TEST_F(ExpressionTest, CapsLockLatchesThePedalAndPanicLiftsIt) {
    const struct {
        const char* what;
        std::function<void()> play;
        Words sent;
        bool latched;
    } cases[] = {
        {"latched across notes, its repeat ignored",
         [&] {
             Down(kCapsLock);
             Down(kCapsLock);
             Up(kCapsLock);
             Tap('A');
             Tap('S');
         },
         {kPedalDown, NoteOnMessage(48, 100), NoteOffMessage(48), NoteOnMessage(50, 100),
          NoteOffMessage(50)},
         true},
        {"Shift pressed and let go leaves it down", [&] { Tap(kLeftShift); }, {}, true},
        {"unlatched while Shift holds it: down till Shift goes up",
         [&] {
             Down(kLeftShift);
             Tap(kCapsLock);
             Up(kLeftShift);
         },
         {kPedalUp},
         false},
        {"latched again, then panic",
         [&] {
             Tap(kCapsLock);
             Tap(kEsc);
         },
         Cat({kPedalDown}, ResetWords()), false},
        {"after panic a Shift press and release",
         [&] { Tap(kLeftShift); },
         {kPedalDown, kPedalUp},
         false},
    };
    p.TakeSent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.play();
        EXPECT_EQ(p.TakeSent(), c.sent);
        EXPECT_EQ(p.state.PedalLatched, c.latched);
        EXPECT_EQ(e().Badges()->Texts().contains("PEDAL"), c.latched);
    }
}

// The window losing the keyboard lets every held control go (the bend springs back), and
// keeps the latch.
TEST_F(ExpressionTest, LosingTheKeyboardLetsTheBendGoAndKeepsTheLatch) {
    Tap(kCapsLock);
    Down(kHome);
    UntilBendRests();
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&p.pl, &deactivate);
    EXPECT_FALSE(e().Held(ExpressionControl::BendUp));
    UntilBendRests();
    EXPECT_EQ(e().Bend().Sent(), kPitchBendCentre);
    EXPECT_TRUE(p.state.PedalLatched);
    EXPECT_TRUE(p.state.SustainPedal);
}

// A reset (panic, an output switch) and a channel change leave nothing bent or latched: the
// reset lifts the pedal, then the centre goes out; a channel change centres and lifts on the
// old channel before anything goes out on the new one.
TEST_F(ExpressionTest, ResetsAndChannelChangesLeaveTheBendCentredAndThePedalUp) {
    const uint32_t centre = PitchBendMessage(kPitchBendCentre);
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<Words()> sent;
    } cases[] = {
        {"panic", [&] { p.sound.Panic(); }, [&] { return Cat(ResetWords(), {centre}); }},
        {"an output switch", [&] { p.parts.outputChoice.SwitchOutput("Second"); },
         [&] { return Cat(ResetWords(), {centre}); }},
        {"a channel change", [&] { p.parts.channelChoice.SelectChannel(5); },
         [&] {
             return Words{centre, kPedalUp, ProgramChangeMessage(0) | 4};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.parts.outputChoice.SwitchOutput("Test");
        p.parts.channelChoice.SelectChannel(1);
        if (!p.state.PedalLatched) Tap(kCapsLock);
        Down(kEnd);
        UntilBendRests();
        p.TakeSent();
        c.change();
        EXPECT_EQ(p.TakeSent(), c.sent());
        EXPECT_FALSE(p.state.PedalLatched);
        EXPECT_FALSE(p.state.SustainPedal);
        EXPECT_EQ(e().Bend().Sent(), kPitchBendCentre);
        // The key still held springs nothing back: the bend waits for its next press.
        QCoreApplication::processEvents();
        EXPECT_TRUE(e().Bend().AtRest());
        Up(kEnd);
        EXPECT_TRUE(e().Bend().AtRest());
        p.TakeSent();
        p.second->messages.clear();
    }
}

// A pedal that Shift holds lifts on the old channel once, and does not go down on the new one
// until a pedal key goes down again there; the Shift held lets go without a message.
TEST_F(ExpressionTest, AChannelChangeLiftsAHeldPedalOnceAndOnlyOnTheOldChannel) {
    Down(kLeftShift);
    EXPECT_EQ(p.TakeSent(), Words{kPedalDown});
    p.parts.channelChoice.SelectChannel(5);
    EXPECT_EQ(p.TakeSent(), (Words{kPedalUp, ProgramChangeMessage(0) | 4}));
    Up(kLeftShift);
    EXPECT_TRUE(p.TakeSent().empty());
    Down(kLeftShift);
    EXPECT_EQ(p.TakeSent(), Words{kPedalDown | 4});
    Up(kLeftShift);
    EXPECT_EQ(p.TakeSent(), Words{kPedalUp | 4});
}

// A key map that names an expression key plays what it says there; a map's own control keys
// run the expression controls, and the expression keys it leaves free still run theirs. The
// sheet lists the map's keys.
TEST_F(ExpressionTest, AMapCanTakeAnExpressionKeyAndGiveTheControlToAnother) {
    const KeyMapReading reading =
        ReadKeyMap("name Mine\nAC01 key 0\nHOME note 72\nFK05 bend-up\nFK06 pedal-latch\n");
    ASSERT_TRUE(reading.faults.empty());
    p.keyboard.UseOtherMap(reading.map);
    p.TakeSent();

    Tap(kHome);
    EXPECT_EQ(p.TakeSent(), (Words{NoteOnMessage(72, 100), NoteOffMessage(72)}));
    EXPECT_TRUE(e().Bend().AtRest());
    EXPECT_FALSE(e().Held(ExpressionControl::BendUp));

    const int16_t f5 = kF1 + 4, f6 = kF1 + 5;
    Down(f5);
    Down(f5);  // its repeat
    EXPECT_TRUE(e().Held(ExpressionControl::BendUp));
    UntilBendRests();
    EXPECT_EQ(e().Bend().Sent(), kPitchBendTop);
    Up(f5);
    UntilBendRests();
    EXPECT_EQ(e().Bend().Sent(), kPitchBendCentre);

    Tap(f6);
    EXPECT_TRUE(p.state.PedalLatched);
    Tap(kCapsLock);  // free in this map: the same latch
    EXPECT_FALSE(p.state.PedalLatched);
    Tap(kInsert);
    EXPECT_EQ(e().Modulation(), Expression::kModulationStep);

    const HelpSheetContent sheet = KeysHelp(p.keyboard.MapInUse(), {});
    EXPECT_EQ(sheet.title, "Keys of Mine");
    QStringList controls;
    for (const auto& c : sheet.controls) controls << c.keys + ": " + c.what;
    EXPECT_EQ(
        controls,
        (QStringList{
            "Home: C5", "F5 / End: pitch bend up / down", "Ins / Del: modulation up / down",
            "F11 / F12: velocity down / up", "F6, Caps Lock: sustain pedal latch", "F1: these keys",
            "Tab: arpeggiator on / off", "Backspace: arpeggiator latch", "Enter: tap tempo"}));
}

// The plain wheel bends over the on-screen keyboard and nowhere else, and springs back.
TEST_F(ExpressionTest, TheWheelOverTheKeysBendsAndSpringsBack) {
    Wheel({60, 20}, 120);
    EXPECT_TRUE(e().Bend().AtRest());
    Wheel(OnKey(7), 120);
    EXPECT_EQ(e().Bend().Target(), kPitchBendCentre + PitchBend::kNotch);
    UntilBendRests();
    const Words sent = Bends(p.TakeSent());
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(*std::max_element(sent.begin(), sent.end(),
                                [](uint32_t a, uint32_t b) { return BendValue(a) < BendValue(b); }),
              PitchBendMessage(kPitchBendCentre + PitchBend::kNotch));
    EXPECT_EQ(sent.back(), PitchBendMessage(kPitchBendCentre));
}

// The channel when it is not 1, a recording and the latch are shown; nothing else ever. A
// screen reader reads them in words.
TEST_F(ExpressionTest, TheStateThatChangesWhatIsHeardIsShown) {
    auto read = [&] {
        return QAccessible::queryAccessibleInterface(e().Badges())->text(QAccessible::Name);
    };
    EXPECT_TRUE(e().Badges()->isHidden());
    EXPECT_EQ(read(), "MIDI channel 1");
    p.parts.channelChoice.SelectChannel(10);
    EXPECT_EQ(e().Badges()->Texts(), QStringList{"CH 10"});
    EXPECT_FALSE(e().Badges()->isHidden());
    ASSERT_TRUE(p.parts.recordingChoice.StartRecording(p.dir / "take.mid"));
    Tap(kCapsLock);
    EXPECT_EQ(e().Badges()->Texts(),
              (QStringList{"CH 10", QString::fromUtf8("\u25CF REC"), "PEDAL"}));
    EXPECT_EQ(read(), "MIDI channel 10, recording, sustain pedal latched");
    p.parts.recordingChoice.StopRecording();
    p.parts.channelChoice.SelectChannel(1);  // lifts the latch too
    EXPECT_TRUE(e().Badges()->Texts().isEmpty());
    EXPECT_TRUE(e().Badges()->isHidden());
}

// F1 opens the sheet of the layout in use; the next key closes it and plays nothing; so does
// a click, which plays nothing either.
TEST_F(ExpressionTest, F1ShowsTheKeysAndAnyKeyOrClickClosesIt) {
    p.pl.show();
    QApplication::setActiveWindow(&p.pl);
    p.pl.Picture1->SetFocus();
    HelpSheet& sheet = *e().Sheet();
    auto key = [&](QEvent::Type type, Qt::Key qtKey) {
        QKeyEvent event(type, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(p.pl.Picture1, &event);
    };
    key(QEvent::KeyPress, Qt::Key_F1);
    ASSERT_TRUE(sheet.IsOpen());
    EXPECT_EQ(sheet.Content().title, "Keys of Mode I");
    EXPECT_EQ(sheet.geometry(), p.pl.rect().adjusted(6, 6, -6, -6));
    key(QEvent::KeyPress, Qt::Key_F1);  // its repeat
    EXPECT_TRUE(sheet.IsOpen());
    key(QEvent::KeyRelease, Qt::Key_F1);
    p.TakeSent();
    key(QEvent::KeyPress, Qt::Key_A);
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_TRUE(p.TakeSent().empty()) << "the closing key plays nothing";
    key(QEvent::KeyRelease, Qt::Key_A);

    key(QEvent::KeyPress, Qt::Key_F1);
    key(QEvent::KeyRelease, Qt::Key_F1);
    ASSERT_TRUE(sheet.IsOpen());
    const QPointF onKey = OnKey(0);
    QMouseEvent press(QEvent::MouseButtonPress, onKey, p.pl.mapToGlobal(onKey), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&sheet, &press);
    EXPECT_FALSE(sheet.IsOpen());
    EXPECT_TRUE(p.TakeSent().empty()) << "the closing click plays nothing";
    p.pl.hide();
}

// A screen reader reads the sheet when it opens, once, in words: the title, each note key with
// its note, each control line.
TEST_F(ExpressionTest, TheSheetIsReadWhenItOpens) {
    test::HeardAnnouncements heard;
    p.sound.SelectLayout(1);
    heard.Take();
    Down(kF1);
    Down(kF1);  // its repeat
    Up(kF1);
    const QStringList said = heard.Take();
    ASSERT_EQ(said.size(), 1);
    const QStringList parts = said[0].split(". ");
    ASSERT_GE(parts.size(), 4);
    EXPECT_EQ(parts[0], "Keys of Mode II");
    EXPECT_TRUE(parts[1].startsWith("Y plays C, S plays C sharp, X plays D"))
        << parts[1].toStdString();
    for (const char* line :
         {"Page Up and Page Down: transpose up and down", "F2 to F10: octave 1 to 9",
          "Escape: panic: every note stops", "Insert and Delete: modulation up and down",
          "Ctrl + wheel: modulation"})
        EXPECT_TRUE(parts.contains(line)) << line << "\n" << said[0].toStdString();
    e().Sheet()->Close();
}

// The key or click that closes the sheet does nothing else, however long it is held; the keys
// held from before (the one that opened it among them) neither close it nor play while it is
// open, and their releases do what they always do.
TEST_F(ExpressionTest, WhatClosesTheSheetDoesNothingElseHoweverLongItIsHeld) {
    p.pl.show();
    QApplication::setActiveWindow(&p.pl);
    p.pl.Picture1->SetFocus();
    HelpSheet& sheet = *e().Sheet();
    auto key = [&](QEvent::Type type, Qt::Key qtKey) {
        QKeyEvent event(type, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(p.pl.Picture1, &event);
    };
    auto mouse = [&](QEvent::Type type, int onKey, Qt::MouseButtons buttons) {
        const QPointF at = OnKey(onKey);
        QMouseEvent event(type, at, p.pl.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&p.pl, &event);
    };
    const struct {
        const char* what;
        std::function<void()> play;
        Words sent;
        bool openAfter;
    } cases[] = {
        {"the closing key held: its repeats and its release play nothing",
         [&] {
             key(QEvent::KeyPress, Qt::Key_F1);
             key(QEvent::KeyRelease, Qt::Key_F1);
             key(QEvent::KeyPress, Qt::Key_A);  // closes it
             for (int i = 0; i < 3; ++i) key(QEvent::KeyPress, Qt::Key_A);
             key(QEvent::KeyRelease, Qt::Key_A);
         },
         {},
         false},
        {"a note key held from before: its repeats and its release leave the sheet open",
         [&] {
             key(QEvent::KeyPress, Qt::Key_A);
             key(QEvent::KeyPress, Qt::Key_F1);
             key(QEvent::KeyPress, Qt::Key_A);  // its repeat
             key(QEvent::KeyRelease, Qt::Key_A);
             key(QEvent::KeyPress, Qt::Key_F1);  // the opening key's repeat
             key(QEvent::KeyRelease, Qt::Key_F1);
         },
         {NoteOnMessage(48, 100), NoteOffMessage(48)},
         true},
        {"a control key held from before does not step while the sheet is open",
         [&] {
             key(QEvent::KeyPress, Qt::Key_PageUp);
             key(QEvent::KeyPress, Qt::Key_F1);
             key(QEvent::KeyRelease, Qt::Key_F1);
             key(QEvent::KeyPress, Qt::Key_PageUp);
             key(QEvent::KeyPress, Qt::Key_PageUp);
             key(QEvent::KeyRelease, Qt::Key_PageUp);
             key(QEvent::KeyPress, Qt::Key_A);  // closes it
             key(QEvent::KeyRelease, Qt::Key_A);
             key(QEvent::KeyPress, Qt::Key_S);  // plays, one semitone up
             key(QEvent::KeyRelease, Qt::Key_S);
         },
         {NoteOnMessage(51, 100), NoteOffMessage(51)},
         false},
        {"the closing click held and dragged across the keys plays nothing",
         [&] {
             key(QEvent::KeyPress, Qt::Key_F1);
             key(QEvent::KeyRelease, Qt::Key_F1);
             mouse(QEvent::MouseButtonPress, 0, Qt::LeftButton);
             mouse(QEvent::MouseMove, 2, Qt::LeftButton);
             mouse(QEvent::MouseMove, 4, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, 4, Qt::NoButton);
         },
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.TakeSent();
        c.play();
        EXPECT_EQ(p.TakeSent(), c.sent);
        EXPECT_EQ(sheet.IsOpen(), c.openAfter);
        sheet.Close();
        p.pl.Label3->SetCaption("0");
        // The keys play again.
        Tap('A');
        EXPECT_EQ(p.TakeSent(), (Words{NoteOnMessage(48, 100), NoteOffMessage(48)}));
    }
    p.pl.hide();
}

// The sheet fits any map on the window: its lines in more and narrower columns, in lower rows,
// and on pages of their own where even that holds too few; no line lies outside the sheet, over
// another, or over the footer, and each is on one page.
TEST(HelpSheetLayout, EveryLineHasAPlaceOnTheSheet) {
    const QSize sheet(575 - 12, 234 - 12);
    auto content = [](int noteRows, int lines) {
        HelpSheetContent c;
        c.noteRows.resize(static_cast<size_t>(noteRows),
                          std::vector<HelpSheetContent::NoteKey>(12));
        c.controls.resize(static_cast<size_t>(lines),
                          {QStringLiteral("AC01"), QStringLiteral("C4 E4 G4")});
        return c;
    };
    const struct {
        const char* what;
        HelpSheetContent content;
        int columns, rowHeight, pages;
    } cases[] = {
        {"mode II: two rows of note keys and its twelve controls", content(2, 12), 2, 13, 1},
        {"35 chord keys and the controls", content(2, 35 + 12), 4, 10, 1},
        {"a map of one row of note keys and 30 lines", content(1, 30), 2, 10, 1},
        {"40 lines", content(1, 40), 3, 10, 1},
        {"more than any page holds", content(2, 130), 4, 10, 3},
        {"nothing to list", content(0, 0), 2, 13, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HelpSheetLayout layout = HelpSheetLayout::Of(c.content, sheet);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rowHeight, c.rowHeight);
        ASSERT_EQ(static_cast<int>(layout.pages.size()), c.pages);
        size_t placed = 0;
        for (const std::vector<QRect>& page : layout.pages) {
            for (size_t i = 0; i < page.size(); ++i) {
                EXPECT_TRUE(QRect(QPoint(0, 0), sheet).contains(page[i])) << i;
                EXPECT_TRUE(layout.controls.contains(page[i])) << i;
                EXPECT_LE(page[i].bottom(), layout.footerTop) << i;
                for (size_t j = 0; j < i; ++j) EXPECT_FALSE(page[i].intersects(page[j])) << i;
            }
            placed += page.size();
        }
        EXPECT_EQ(placed, c.content.controls.size());
    }
}

// A sheet of more than one page: its key turns the pages, and on the last one closes it; any
// other key closes it at once.
TEST_F(ExpressionTest, TheKeyOfTheSheetTurnsItsPages) {
    // A chord on every key but A and F1: more lines than one page holds.
    std::string map = "AC01 key 0\n";
    for (const keyboard::NamedKey& key : keyboard::NamedKeys())
        if (key.name != "AC01" && key.name != "FK01" && key.name != "AC12")
            map += std::string(key.name) + " chord 60 64\n";
    const KeyMapReading reading = ReadKeyMap(map);
    ASSERT_TRUE(reading.faults.empty()) << reading.faults.front().what;
    KeyMap big = reading.map;
    p.pl.show();
    p.keyboard.UseOtherMap(big);
    HelpSheet& sheet = *e().Sheet();
    Tap(kF1);
    ASSERT_TRUE(sheet.IsOpen());
    ASSERT_GE(sheet.Pages(), 2);
    for (int page = 1; page < sheet.Pages(); ++page) {
        Down(kF1);
        Down(kF1);  // its repeat turns no more
        Up(kF1);
        EXPECT_EQ(sheet.Page(), page);
        EXPECT_TRUE(sheet.IsOpen());
    }
    Tap(kF1);
    EXPECT_FALSE(sheet.IsOpen()) << "the last page's key closes it";
    Tap(kF1);
    Tap('A');
    EXPECT_FALSE(sheet.IsOpen()) << "any other key closes it on any page";
    p.pl.hide();
}

// The sheet lists what the map in use says: its note keys with their notes, and every control
// key, the expression keys among them.
TEST_F(ExpressionTest, TheSheetListsTheKeysOfTheLayoutInUse) {
    auto byLetter = [](int16_t code) { return QString(QChar(code)); };
    const HelpSheetContent modeI = KeysHelp(p.keyboard.MapInUse(), byLetter);
    ASSERT_EQ(modeI.noteRows.size(), 1u);
    QString keys, notes;
    for (const auto& k : modeI.noteRows[0]) {
        keys += k.key;
        notes += k.note + " ";
    }
    EXPECT_EQ(keys, "AWSEDFTGZHUJKOLP");
    EXPECT_EQ(notes, "C C# D D# E F F# G G# A A# B C C# D D# ");
    EXPECT_TRUE(modeI.noteRows[0][1].black);

    p.sound.SelectLayout(1);
    const HelpSheetContent modeII = KeysHelp(p.keyboard.MapInUse(), byLetter);
    EXPECT_EQ(modeII.title, "Keys of Mode II");
    ASSERT_EQ(modeII.noteRows.size(), 2u);
    EXPECT_EQ(modeII.noteRows[0].size(), 12u);
    EXPECT_EQ(modeII.noteRows[1].size(), 17u);
    EXPECT_EQ(modeII.noteRows[1][1].key, "2");

    QStringList controls;
    for (const auto& c : modeII.controls) controls << c.keys + ": " + c.what;
    EXPECT_EQ(
        controls,
        (QStringList{
            "Up / Down: instrument down / up", "Left / Right: chord type down / up",
            "PgUp / PgDn: transpose up / down", QString::fromUtf8("F2 \u2013 F10: octave 1 to 9"),
            "Space: mode I / mode II", "Esc: panic: every note stops", "Shift: sustain pedal, held",
            "Home / End: pitch bend up / down", "Ins / Del: modulation up / down",
            "F11 / F12: velocity down / up", "Caps Lock: sustain pedal latch", "F1: these keys",
            "Tab: arpeggiator on / off", "Backspace: arpeggiator latch", "Enter: tap tempo"}));
    EXPECT_EQ(KeysHelp(p.keyboard.MapInUse(), {}).noteRows[0][0].key, "Y")
        << "named by letter without labels";
}

// Played without these controls, nothing changes: the notes keep the slider's velocity, nothing
// but them and the pedal goes out, and nothing is drawn over the face.
TEST_F(ExpressionTest, PlayingWithoutTheControlsLeavesTheFaceAndTheMessagesAsTheyWere) {
    p.TakeSent();
    Tap('A');
    Down(kLeftShift);
    const resources::KeyArea& key = resources::PLKeyAreas()[0];
    for (const float y : {key.top + 30, key.top + key.height - 30}) {
        p.parts.mouseKeys.PL_MouseDown(1, 0, key.left + key.width / 2, y);
        p.parts.mouseKeys.PL_MouseUp(1, 0, key.left + key.width / 2, y);
    }
    Up(kLeftShift);
    Tap(kEsc);
    EXPECT_EQ(p.TakeSent(),
              Cat({NoteOnMessage(48, 100), NoteOffMessage(48), kPedalDown, NoteOnMessage(48, 100),
                   NoteOffMessage(48), NoteOnMessage(48, 100), NoteOffMessage(48), kPedalUp},
                  ResetWords()));
    EXPECT_TRUE(e().Flash()->isHidden());
    EXPECT_TRUE(e().Badges()->isHidden());
    EXPECT_FALSE(e().Sheet()->IsOpen());
}

// The grid of the steps: 127 tops it, and a step from off the grid lands on it.
TEST(ExpressionSteps, StepsLandOnTheGridToppedBy127) {
    const struct {
        int value, step, direction, expected;
    } cases[] = {
        {0, 16, +1, 16},    {5, 16, +1, 16},    {112, 16, +1, 127}, {127, 16, +1, 127},
        {127, 16, -1, 112}, {120, 16, -1, 112}, {112, 16, -1, 96},  {5, 16, -1, 0},
        {0, 16, -1, 0},     {127, 8, -1, 120},  {120, 8, +1, 127},  {100, 8, -1, 96},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expression::Stepped(c.value, c.step, c.direction), c.expected)
            << c.value << " by " << c.step * c.direction;
}

}  // namespace
}  // namespace vornic
