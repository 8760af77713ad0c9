#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
#include <string>

#include "player/handlers/KeysHelp.h"
#include "player/keylayouts/KeyLayouts.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using test::NoteOffs;
using test::NoteOns;
using Words = std::vector<uint32_t>;

constexpr int16_t kSpace = 32, kEsc = 27, kPageUp = 33, kPageDown = 34;
constexpr int16_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kF2 = 113;

class KeyboardTest : public testing::Test {
  protected:
    KeyboardTest() : p(testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    void Down(int16_t code) { p.keyboard.Picture1_KeyDown(code, 0); }
    void Up(int16_t code) { p.keyboard.Picture1_KeyUp(code, 0); }
    void Tap(int16_t code) {
        Down(code);
        Up(code);
    }
    PlayerState& state() { return p.state; }
    QString Label(forms::Label* label) { return label->Caption(); }

    test::MemoryPlayer p;
};

// Every note key of both layouts, pressed and released with the default octave (button 4) and
// transposition 0: key index i plays note 48 + i.
TEST_F(KeyboardTest, EveryNoteKeyPlaysItsIndexWithTheDefaultOctave) {
    struct Layout {
        bool modeII;
        std::string keys;  // from the lowest note up
    };
    for (const Layout& layout :
         {Layout{false, "AWSEDFTGZHUJKOLP"}, Layout{true, "YSXDCVGBHNJMQ2W3ER5T6Z7UI9O0P"}}) {
        p.sound.Image8_MouseUp(layout.modeII ? 1 : 0);
        const auto& held = layout.modeII ? std::span<const bool>(state().KeyHeldII)
                                         : std::span<const bool>(state().KeyHeld);
        for (size_t i = 0; i < layout.keys.size(); ++i) {
            SCOPED_TRACE(std::string(layout.modeII ? "mode II " : "mode I ") + layout.keys[i]);
            const auto code = static_cast<int16_t>(layout.keys[i]);
            const int note = 48 + static_cast<int>(i);
            Down(code);
            EXPECT_EQ(p.TakeSent(), NoteOns({note}));
            EXPECT_TRUE(p.Lit(static_cast<int>(i)));
            EXPECT_TRUE(held[i]);
            Up(code);
            EXPECT_EQ(p.TakeSent(), NoteOffs({note}));
            EXPECT_FALSE(p.Lit(static_cast<int>(i)));
            EXPECT_FALSE(held[i]);
        }
    }
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(p.Lit(i)) << i;
}

TEST_F(KeyboardTest, ControlKeysOfBothLayouts) {
    struct Case {
        const char* what;
        bool modeII;
        int16_t code;
        int instrument;  // List1 index after the key, from 5
        int chordType;   // List2 index after the key, from 5
        const char* transposition;
        int16_t octaveShift;  // from 12
        Words sent;
    };
    const Case cases[] = {
        {"Up", false, kUp, 4, 5, "0", 12, {ProgramChangeMessage(4)}},
        {"Down", false, kDown, 6, 5, "0", 12, {ProgramChangeMessage(6)}},
        {"Left", false, kLeft, 5, 4, "0", 12, {}},
        {"Right", false, kRight, 5, 6, "0", 12, {}},
        {"Page Up", false, kPageUp, 5, 5, "1", 12, {}},
        {"Page Down", false, kPageDown, 5, 5, "-1", 12, {}},
        {"1 in mode I", false, '1', 5, 5, "0", -36, {}},
        {"5 in mode I", false, '5', 5, 5, "0", 12, {}},
        {"9 in mode I", false, '9', 5, 5, "0", 60, {}},
        {"F2 in mode I", false, kF2, 5, 5, "0", 12, {}},
        {"Up in mode II", true, kUp, 4, 5, "0", 12, {ProgramChangeMessage(4)}},
        {"Down in mode II", true, kDown, 6, 5, "0", 12, {ProgramChangeMessage(6)}},
        {"Left in mode II", true, kLeft, 5, 4, "0", 12, {}},
        {"Right in mode II", true, kRight, 5, 6, "0", 12, {}},
        {"Page Up in mode II", true, kPageUp, 5, 5, "1", 12, {}},
        {"Page Down in mode II", true, kPageDown, 5, 5, "-1", 12, {}},
        {"F2 in mode II", true, kF2, 5, 5, "0", -36, {}},
        {"F10 in mode II", true, kF2 + 8, 5, 5, "0", 60, {}},
        {"1 in mode II", true, '1', 5, 5, "0", 12, {}},
        {"4 in mode II", true, '4', 5, 5, "0", 12, {}},
        {"8 in mode II", true, '8', 5, 5, "0", 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.sound.Image8_MouseUp(c.modeII ? 1 : 0);
        p.pl.List1->SetListIndex(5);
        p.pl.Label1->SetCaption(p.pl.List1->Text());
        p.pl.List2->SetListIndex(5);
        p.pl.Label2->SetCaption(p.pl.List2->Text());
        p.pl.Label3->SetCaption("0");
        p.sound.Image4_MouseUp(4);
        p.TakeSent();

        Down(c.code);
        EXPECT_EQ(p.pl.List1->ListIndex(), c.instrument);
        EXPECT_EQ(p.pl.List2->ListIndex(), c.chordType);
        EXPECT_EQ(Label(p.pl.Label1), p.pl.List1->Text());
        EXPECT_EQ(Label(p.pl.Label2), p.pl.List2->Text());
        EXPECT_EQ(Label(p.pl.Label3), c.transposition);
        EXPECT_EQ(state().OctaveShift, c.octaveShift);
        // The release of a control key does nothing.
        Up(c.code);
        EXPECT_EQ(p.TakeSent(), c.sent);
        EXPECT_EQ(state().OctaveShift, c.octaveShift);
    }
}

TEST_F(KeyboardTest, ListEndsStopTheArrowKeys) {
    struct Case {
        const char* what;
        forms::ListBox* list;
        int from;
        int16_t code;
        int to;
        Words sent;
    };
    const Case cases[] = {
        {"Up at the first instrument", p.pl.List1, 0, kUp, 0, {}},
        {"Down at the last instrument", p.pl.List1, 127, kDown, 127, {}},
        {"Down at the one before", p.pl.List1, 126, kDown, 127, {ProgramChangeMessage(127)}},
        {"Up with no instrument selected", p.pl.List1, -1, kUp, -1, {}},
        {"Down with no instrument selected", p.pl.List1, -1, kDown, 0, {ProgramChangeMessage(0)}},
        {"Left at Note", p.pl.List2, 0, kLeft, 0, {}},
        {"Right at Octave goes on to the diatonic types", p.pl.List2, 10, kRight, 11, {}},
        {"Right at Diatonic 7th", p.pl.List2, 12, kRight, 12, {}},
        {"Right with no chord type", p.pl.List2, -1, kRight, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.list->SetListIndex(c.from);
        Down(c.code);
        EXPECT_EQ(c.list->ListIndex(), c.to);
        EXPECT_EQ(p.TakeSent(), c.sent);
    }
}

TEST_F(KeyboardTest, HeldNoteKeyPlaysOnceWhileControlKeysRepeat) {
    for (int i = 0; i < 5; ++i) Down('A');
    EXPECT_EQ(p.TakeSent(), NoteOns({48}));
    Up('A');
    EXPECT_EQ(p.TakeSent(), NoteOffs({48}));

    for (int i = 0; i < 3; ++i) Down(kPageUp);
    EXPECT_EQ(Label(p.pl.Label3), "3");
}

// The window system's repeats reach Picture1 as press/release pairs marked as repeats: the
// releases are dropped, the presses pass (and the held flag stops them).
TEST_F(KeyboardTest, RepeatedReleasesFromTheWindowSystemAreDropped) {
    auto send = [&](QEvent::Type type, int key, bool repeat) {
        QKeyEvent event(type, key, Qt::NoModifier, 0, 0, 0, QString(), repeat);
        QCoreApplication::sendEvent(p.pl.Picture1, &event);
    };
    send(QEvent::KeyPress, Qt::Key_A, false);
    for (int i = 0; i < 4; ++i) {
        send(QEvent::KeyRelease, Qt::Key_A, true);
        send(QEvent::KeyPress, Qt::Key_A, true);
    }
    EXPECT_EQ(p.TakeSent(), NoteOns({48}));
    EXPECT_TRUE(p.Lit(0));
    send(QEvent::KeyRelease, Qt::Key_A, false);
    EXPECT_EQ(p.TakeSent(), NoteOffs({48}));
    EXPECT_FALSE(p.Lit(0));

    // Control keys do repeat.
    send(QEvent::KeyPress, Qt::Key_PageDown, false);
    for (int i = 0; i < 4; ++i) {
        send(QEvent::KeyRelease, Qt::Key_PageDown, true);
        send(QEvent::KeyPress, Qt::Key_PageDown, true);
    }
    send(QEvent::KeyRelease, Qt::Key_PageDown, false);
    EXPECT_EQ(Label(p.pl.Label3), "-5");
}

// A release rings on for its delay on the window system's timer while the keys go on: the same
// key pressed again in the meantime first ends that release, then plays.
TEST_F(KeyboardTest, KeyPressedAgainWhileItsReleaseRings) {
    state().SustainTime = 2000;
    Down('A');
    Up('A');
    EXPECT_EQ(p.TakeSent(), NoteOns({48}));
    EXPECT_FALSE(p.Lit(0));
    Down('A');
    EXPECT_EQ(p.TakeSent(), (Words{NoteOffMessage(48), NoteOnMessage(48, 100)}));
    EXPECT_TRUE(p.Lit(0));
    EXPECT_TRUE(state().KeyHeld[0]);
    state().SustainTime = 30;
    const auto start = std::chrono::steady_clock::now();
    Up('A');
    EXPECT_TRUE(p.TakeSent().empty());
    while (p.Sent().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30))
        << "not before its time";
    EXPECT_EQ(p.TakeSent(), NoteOffs({48}));
}

TEST_F(KeyboardTest, SpaceSwitchesTheLayoutAndPlaysNothing) {
    Tap(kSpace);
    EXPECT_TRUE(state().ModeII);
    Tap(kSpace);
    EXPECT_FALSE(state().ModeII);
    EXPECT_TRUE(p.Sent().empty());
}

// The release still stops the notes the press sent (whatever the layout by then), and the key is
// up in both layouts: its flag and indicator in the layout it was pressed in clear too, so its
// next press there plays.
TEST_F(KeyboardTest, KeyHeldAcrossASwitchToALayoutWithoutIt) {
    struct Case {
        int16_t code;
        bool modeII;  // the layout the key is pressed in
        int index;    // its index there
        int note;
    };
    for (const Case& c : {Case{'A', false, 0, 48},     // mode II has no A
                          Case{'2', true, 13, 61}}) {  // mode I has 2 as an octave key
        SCOPED_TRACE(c.code);
        p.sound.Image8_MouseUp(c.modeII ? 1 : 0);
        const auto held =
            c.modeII ? std::span<bool>(state().KeyHeldII) : std::span<bool>(state().KeyHeld);
        const int16_t octaveShift = state().OctaveShift;
        Down(c.code);
        EXPECT_EQ(p.TakeSent(), NoteOns({c.note}));
        Tap(kSpace);
        Up(c.code);
        EXPECT_EQ(p.TakeSent(), NoteOffs({c.note}));
        EXPECT_EQ(state().OctaveShift, octaveShift);  // a release runs no control key
        EXPECT_FALSE(p.Lit(c.index));
        EXPECT_FALSE(held[c.index]);

        Tap(kSpace);
        Down(c.code);  // back in its layout, it plays at once
        EXPECT_EQ(p.TakeSent(), NoteOns({c.note}));
        EXPECT_TRUE(p.Lit(c.index));
        Up(c.code);
        EXPECT_EQ(p.TakeSent(), NoteOffs({c.note}));
        EXPECT_FALSE(p.Lit(c.index));
        EXPECT_FALSE(held[c.index]);
    }
}

TEST_F(KeyboardTest, KeyHeldAcrossASwitchToALayoutWhereItHasAnotherIndex) {
    for (int chordType : {0, 1}) {
        SCOPED_TRACE(chordType);
        p.pl.List2->SetListIndex(chordType);
        p.sound.Image8_MouseUp(0);
        Down('S');  // mode I index 2: note 50 (and its chord)
        const Words on = p.TakeSent();
        Tap(kSpace);
        Up('S');  // mode II index 1
        // The release is that of index 1, but it stops exactly the notes the press sent.
        Words off;
        for (uint32_t word : on) off.push_back(NoteOffMessage((word >> 8) & 0x7F));
        EXPECT_EQ(p.TakeSent(), off);
        EXPECT_FALSE(p.Lit(1));
        EXPECT_FALSE(state().KeyHeldII[1]);
        // The key is up in mode I too.
        EXPECT_FALSE(p.Lit(2));
        EXPECT_FALSE(state().KeyHeld[2]);
        // Back in mode I the next press plays.
        Tap(kSpace);
        Down('S');
        EXPECT_EQ(p.TakeSent(), on);
        Up('S');
        EXPECT_EQ(p.TakeSent(), off);
        EXPECT_FALSE(p.Lit(2));
        EXPECT_FALSE(state().KeyHeld[2]);
    }
}

// A key held in one layout and another key on the same on-screen key in the other: the light
// stays while either is down.
TEST_F(KeyboardTest, ALightStaysWhileAKeyOfEitherLayoutHoldsIt) {
    Down('A');  // mode I index 0
    Tap(kSpace);
    Down('Y');  // mode II index 0
    Up('A');
    EXPECT_TRUE(p.Lit(0)) << "Y holds it";
    Up('Y');
    EXPECT_FALSE(p.Lit(0));
    EXPECT_FALSE(state().KeyHeld[0] || state().KeyHeldII[0]);
}

TEST_F(KeyboardTest, PanicWithKeysHeldLeavesFlagsAndIndicators) {
    Down('A');
    Down('S');
    p.TakeSent();
    Down(kEsc);
    EXPECT_EQ(p.device->resets, 1);
    EXPECT_EQ(p.TakeSent().size(), static_cast<size_t>(midi::kResetMessageCount));
    EXPECT_TRUE(p.Lit(0) && p.Lit(2));
    EXPECT_TRUE(state().KeyHeld[0] && state().KeyHeld[2]);
    Up(kEsc);
    Up('A');
    Up('S');
    EXPECT_EQ(p.TakeSent(), (Words{NoteOffMessage(48), NoteOffMessage(50)}));
    EXPECT_FALSE(p.Lit(0) || p.Lit(2));
}

TEST_F(KeyboardTest, ReleaseOfAKeyNeverSeenPressed) {
    p.pl.SD(0)->show();
    Up('A');
    EXPECT_FALSE(p.Lit(0));
    EXPECT_FALSE(state().KeyHeld[0]);
    EXPECT_TRUE(p.Sent().empty());  // nothing was sent for it, so nothing stops
}

TEST_F(KeyboardTest, LosingTheWindowReleasesEveryHeldKeyOfBothLayouts) {
    Down('A');  // mode I index 0
    Tap(kSpace);
    Down('P');  // mode II index 28: note 76
    Down('2');  // mode II index 13: note 61
    p.TakeSent();

    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&p.pl, &deactivate);
    EXPECT_EQ(p.TakeSent(), (Words{NoteOffMessage(48), NoteOffMessage(61), NoteOffMessage(76)}));
    for (int i : {0, 13, 28}) EXPECT_FALSE(p.Lit(i)) << i;
    EXPECT_FALSE(state().KeyHeld[0] || state().KeyHeldII[13] || state().KeyHeldII[28]);

    // The keys play again at once, and a late real release finds nothing left to stop.
    Down('P');
    EXPECT_EQ(p.TakeSent(), NoteOns({76}));
    Up('P');
    Up('A');
    EXPECT_EQ(p.TakeSent(), NoteOffs({76}));
}

// Whatever takes the keyboard away from the window releases the keys held as another program's
// window does: their releases will never come. A Qt popup (the menu, a list of it) does not
// deactivate the window, so its focus loss counts by itself.
TEST_F(KeyboardTest, APopupADialogOrTheFocusGoingReleasesTheKeysHeld) {
    constexpr int16_t kHome = 36, kLeftShift = 160;
    const struct {
        const char* what;
        std::function<void(test::MemoryPlayer&)> takeAway;
        std::function<void(test::MemoryPlayer&)> giveBack;
    } cases[] = {
        {"a popup menu",
         [](test::MemoryPlayer& p) {
             auto* menu = new QMenu(&p.pl);
             menu->setObjectName(QStringLiteral("TestMenu"));
             menu->addAction(QStringLiteral("Always on Top"));
             menu->popup(p.pl.mapToGlobal(QPoint(10, 10)));
         },
         [](test::MemoryPlayer& p) { delete p.pl.findChild<QMenu*>(QStringLiteral("TestMenu")); }},
        {"a combo box's list",
         [](test::MemoryPlayer& p) {
             auto* box = new QComboBox(&p.pl);
             box->setObjectName(QStringLiteral("TestBox"));
             box->setFocusPolicy(Qt::NoFocus);
             box->addItems({QStringLiteral("one"), QStringLiteral("two")});
             box->show();
             box->showPopup();
         },
         [](test::MemoryPlayer& p) {
             delete p.pl.findChild<QComboBox*>(QStringLiteral("TestBox"));
         }},
        {"a dialog",
         [](test::MemoryPlayer& p) {
             auto* dialog = new QDialog(&p.pl);
             dialog->setObjectName(QStringLiteral("TestDialog"));
             dialog->show();
             QApplication::setActiveWindow(dialog);
         },
         [](test::MemoryPlayer& p) {
             delete p.pl.findChild<QDialog*>(QStringLiteral("TestDialog"));
         }},
        {"the focus going nowhere", [](test::MemoryPlayer& p) { p.pl.Picture1->clearFocus(); },
         [](test::MemoryPlayer&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryPlayer p;
        p.pl.show();
        QApplication::setActiveWindow(&p.pl);
        p.pl.Picture1->SetFocus();
        ASSERT_TRUE(p.pl.Picture1->hasFocus());
        p.keyboard.Picture1_KeyDown('A');
        p.keyboard.Picture1_KeyDown('S');
        p.keyboard.Picture1_KeyDown(kHome);
        p.keyboard.Picture1_KeyDown(kLeftShift);
        ASSERT_TRUE(p.state.SustainPedal);
        ASSERT_NE(p.parts.expression.Bend().Target(), kPitchBendCentre);
        p.TakeSent();

        c.takeAway(p);
        QCoreApplication::processEvents();
        const Words sent = p.TakeSent();
        EXPECT_NE(std::ranges::find(sent, NoteOffMessage(48)), sent.end());
        EXPECT_NE(std::ranges::find(sent, NoteOffMessage(50)), sent.end());
        EXPECT_NE(std::ranges::find(sent, SustainPedalMessage(false)), sent.end());
        EXPECT_FALSE(p.state.SustainPedal);
        EXPECT_EQ(p.parts.expression.Bend().Target(), kPitchBendCentre) << "the bend springs back";
        EXPECT_FALSE(p.state.KeyHeld[0] || p.state.KeyHeld[2]);
        EXPECT_FALSE(p.Lit(0) || p.Lit(2));

        // The keys let go meanwhile; back on the window, a press of A is a press, not a repeat.
        c.giveBack(p);
        QApplication::setActiveWindow(&p.pl);
        p.pl.Picture1->SetFocus();
        QCoreApplication::processEvents();
        p.TakeSent();
        // The bend glides back to the centre on the window system's timer meanwhile: only the
        // notes are looked at.
        const auto notes = [](Words words) {
            std::erase_if(words, [](uint32_t w) { return (w & 0xE0) != 0x80; });
            return words;
        };
        p.keyboard.Picture1_KeyDown('A');
        EXPECT_EQ(notes(p.TakeSent()), NoteOns({48}));
        p.keyboard.Picture1_KeyUp('A');
        p.keyboard.Picture1_KeyUp('S');
        p.keyboard.Picture1_KeyUp(kHome);
        p.keyboard.Picture1_KeyUp(kLeftShift);
        EXPECT_EQ(notes(p.TakeSent()), NoteOffs({48})) << "S was released already";
    }
}

// Focus that lands on another control of the window comes back at once and releases nothing:
// the keys' releases still reach the window.
TEST_F(KeyboardTest, FocusMovedWithinTheWindowReleasesNothing) {
    p.pl.show();
    QApplication::setActiveWindow(&p.pl);
    p.pl.Picture1->SetFocus();
    Down('A');
    p.TakeSent();
    p.sliders.mVOL.Widget()->setFocus();
    EXPECT_TRUE(p.pl.Picture1->hasFocus());
    EXPECT_TRUE(p.Sent().empty());
    EXPECT_TRUE(state().KeyHeld[0]);
    Up('A');
    EXPECT_EQ(p.TakeSent(), NoteOffs({48}));
}

// Either Shift key is the sustain pedal: controller 64 goes to 127 once while one is down, and
// to 0 when the last one goes up, when the window loses the keyboard, or (by the reset) on panic.
// The Menu key and Shift+F10 open the menu in both modes and do nothing else: with the pedal
// down in mode II, Shift+F10 no longer picks octave 9; F10 alone still does.
TEST_F(KeyboardTest, TheMenuKeyAndShiftF10OpenTheMenuInBothModes) {
    constexpr int16_t kMenu = 93, kF10 = 121, kLeftShift = 160, kShift = 1;
    int opened = 0;
    p.keyboard.WhenMenuKey([&] { ++opened; });
    const struct {
        const char* what;
        bool modeII;
        std::function<void()> press;
        int opened;
        int16_t octaveShift;
    } cases[] = {
        {"Menu in mode I", false, [&] { Tap(kMenu); }, 1, 12},
        {"Menu held: its repeats open nothing more", false,
         [&] {
             Down(kMenu);
             Down(kMenu);
             Up(kMenu);
         },
         1, 12},
        {"Shift+F10 in mode I", false,
         [&] {
             p.keyboard.Picture1_KeyDown(kF10, kShift);
             p.keyboard.Picture1_KeyUp(kF10, kShift);
         },
         1, 12},
        {"Shift+F10 in mode II, the pedal down", true,
         [&] {
             Down(kLeftShift);
             p.keyboard.Picture1_KeyDown(kF10, kShift);
             p.keyboard.Picture1_KeyUp(kF10, kShift);
             Up(kLeftShift);
         },
         1, 12},
        {"F10 alone in mode II: octave 9", true, [&] { Tap(kF10); }, 0, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.sound.SelectLayout(c.modeII ? 1 : 0);
        p.sound.SelectOctave(4);
        p.TakeSent();
        opened = 0;
        c.press();
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(state().OctaveShift, c.octaveShift);
        for (uint32_t word : p.TakeSent())
            EXPECT_EQ(word & 0xF0, 0xB0u) << "only the pedal's controller goes out";
    }
}

TEST_F(KeyboardTest, ShiftIsTheSustainPedal) {
    constexpr int16_t kLeftShift = 160, kRightShift = 161;
    const uint32_t down = 0x7F40B0, up = 0x0040B0;
    struct Case {
        const char* what;
        std::function<void()> play;
        Words sent;
    };
    const Case cases[] = {
        {"held across a key, repeats included",
         [&] {
             Down(kLeftShift);
             Down(kLeftShift);
             Tap('A');
             Down(kLeftShift);
             Up(kLeftShift);
         },
         {down, NoteOnMessage(48, 100), NoteOffMessage(48), up}},
        {"both Shift keys: up when the last one goes",
         [&] {
             Down(kLeftShift);
             Down(kRightShift);
             Up(kLeftShift);
             Up(kRightShift);
         },
         {down, up}},
        {"the window loses the keyboard",
         [&] {
             Down(kRightShift);
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(&p.pl, &deactivate);
             Up(kRightShift);
         },
         {down, up}},
        {"panic lifts it with the reset",
         [&] {
             Down(kLeftShift);
             Tap(kEsc);
             Up(kLeftShift);
         },
         [&] {
             Words w{down};
             for (int i = 0; i < midi::kResetMessageCount; ++i) w.push_back(midi::ResetMessage(i));
             return w;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.TakeSent();
        c.play();
        EXPECT_EQ(p.TakeSent(), c.sent);
        EXPECT_FALSE(state().SustainPedal);
    }
}

// The keys of a map that hold the other pedals and any controller, toggle one, and choose a
// program or a bank: what each press and release sends.
TEST_F(KeyboardTest, ControllerPedalProgramAndBankKeys) {
    const KeyMapReading reading = ReadKeyMap(
        "AE01 sostenuto\nAE02 soft\nAE03 cc 91 100\nAE04 cc 91 40\nAE05 cc-toggle 64\n"
        "AE06 program 40\nAE07 bank 8\nAC01 key 0\n");
    ASSERT_TRUE(reading.faults.empty());
    p.keyboard.UseOtherMap(reading.map);
    auto cc = [](int controller, int value) {
        return ControlChangeMessage(static_cast<uint8_t>(controller), static_cast<uint8_t>(value));
    };
    struct Case {
        const char* what;
        std::function<void()> play;
        Words sent;
    };
    const Case cases[] = {
        {"sostenuto held across a note",
         [&] {
             Down('1');
             Tap('A');
             Up('1');
         },
         {cc(66, 127), NoteOnMessage(48, 100), NoteOffMessage(48), cc(66, 0)}},
        {"soft, its repeats sending nothing more",
         [&] {
             Down('2');
             Down('2');
             Up('2');
         },
         {cc(67, 127), cc(67, 0)}},
        {"cc 91: set on the press, 0 once the last key holding it goes",
         [&] {
             Down('3');
             Down('4');
             Up('3');
             Up('4');
         },
         {cc(91, 100), cc(91, 40), cc(91, 0)}},
        {"a held controller goes back to 0 when the window loses the keyboard",
         [&] {
             Down('3');
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(&p.pl, &deactivate);
             Up('3');
         },
         {cc(91, 100), cc(91, 0)}},
        {"cc-toggle: on with one press, off with the next",
         [&] {
             Tap('5');
             Tap('5');
         },
         {cc(64, 127), cc(64, 0)}},
        {"program 40: the instrument list's entry", [&] { Tap('6'); }, {ProgramChangeMessage(40)}},
        {"bank 8: the instrument in use from bank 8",
         [&] { Tap('7'); },
         {cc(0, 0), cc(32, 8), ProgramChangeMessage(40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.TakeSent();
        c.play();
        EXPECT_EQ(p.TakeSent(), c.sent);
    }
    EXPECT_EQ(p.pl.List1->ListIndex(), 40);
    EXPECT_EQ(p.pl.Label1->Caption(), "8:040 - Instrument 40");

    // The key sheet says what each of them does.
    QStringList lines;
    for (const auto& line : KeysHelp(p.keyboard.MapInUse(), {}).controls)
        lines << line.keys + ": " + line.what;
    EXPECT_EQ(lines,
              (QStringList{"Home / End: pitch bend up / down", "Ins / Del: modulation up / down",
                           "F11 / F12: velocity down / up", "Caps Lock: sustain pedal latch",
                           "1: sostenuto pedal, held", "2: soft pedal, held", "F1: these keys",
                           "Tab: arpeggiator on / off", "Backspace: arpeggiator latch",
                           "Enter: tap tempo", "3: controller 91 to 100, held",
                           "4: controller 91 to 40, held", "5: controller 64 on / off",
                           "6: program 40", "7: bank 8"}));
}

TEST_F(KeyboardTest, OnlyPicture1KeepsTheKeyboardFocus) {
    p.pl.show();
    p.pl.activateWindow();
    QApplication::setActiveWindow(&p.pl);
    p.pl.Picture1->SetFocus();
    ASSERT_TRUE(p.pl.Picture1->hasFocus());

    // A click never moves the focus to another control of the panel...
    for (QWidget* w : p.pl.findChildren<QWidget*>()) {
        if (w == p.pl.Picture1) continue;
        EXPECT_FALSE(w->focusPolicy() & Qt::ClickFocus)
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    // ...and focus moved there anyway comes back.
    for (QWidget* w : {static_cast<QWidget*>(p.pl.List1), static_cast<QWidget*>(p.pl.List2),
                       p.sliders.mVOL.Widget()}) {
        ASSERT_NE(w, nullptr);
        w->show();
        w->setFocus();
        EXPECT_TRUE(p.pl.Picture1->hasFocus()) << w->objectName().toStdString();
    }
}

}  // namespace
}  // namespace vornic
