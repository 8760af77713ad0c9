#include <gtest/gtest.h>

#include <QMouseEvent>
#include <chrono>

#include "platform/forms/Twips.h"
#include "player/handlers/MouseKeys.h"
#include "player/resources/PLDescription.h"
#include "player/settings/RG.h"
#include "player/window/ValueFlash.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using test::NoteOffs;
using test::NoteOns;
using Words = std::vector<uint32_t>;

// The mouse as the window system delivers it to the main window: real mouse events at the
// middle of an on-screen key (its lower part for a white key, below the black keys).
class MouseKeysTest : public testing::Test {
  protected:
    static QPointF At(int key) {
        const resources::KeyArea& a = resources::PLKeyAreas()[static_cast<size_t>(key)];
        const float y = a.blackKey ? a.top + a.height / 2 : a.top + a.height - 120;
        return QPointF(forms::TwipsToPixelsX(a.left + a.width / 2), forms::TwipsToPixelsY(y));
    }
    void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, p.pl.mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&p.pl, &event);
    }
    void Press(QPointF at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void Drag(QPointF to) { Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }
    void Let(QPointF at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    test::MemoryPlayer p;
};

TEST_F(MouseKeysTest, APressPlaysTheKeyAsItsIndexWouldAndItsReleaseStopsIt) {
    const struct {
        const char* what;
        int key;
        int chordType;
        bool modeII;
        Words on;
    } cases[] = {
        {"C, the lowest key", 0, 0, false, NoteOns({48})},
        {"C sharp, a black key", 1, 0, false, NoteOns({49})},
        {"a key beyond mode I's sixteen", 24, 0, false, NoteOns({72})},
        {"the top F, which no computer key plays", 29, 0, true, NoteOns({77})},
        {"with a chord", 4, 1, false, NoteOns({52, 56, 59, 64})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.pl.List2->SetListIndex(c.chordType);
        p.sound.SelectLayout(c.modeII ? 1 : 0);
        p.TakeSent();
        Press(At(c.key));
        EXPECT_EQ(p.TakeSent(), c.on);
        EXPECT_TRUE(p.Lit(c.key));
        Let(At(c.key));
        EXPECT_FALSE(p.Lit(c.key));
        Words off;
        for (uint32_t w : c.on) off.push_back(NoteOffMessage(static_cast<uint8_t>(w >> 8)));
        EXPECT_EQ(p.TakeSent(), off);
    }
}

TEST_F(MouseKeysTest, DraggingWithTheButtonHeldGlidesFromKeyToKey) {
    Press(At(0));
    Drag(At(0));  // still on C: nothing new
    Drag(At(2));
    Drag(At(3));
    Drag(QPointF(20, 20));  // off the keyboard: the last key goes
    EXPECT_FALSE(p.Lit(3));
    Drag(At(4));  // back on it, the button still held
    Let(At(4));
    EXPECT_EQ(p.TakeSent(),
              (Words{NoteOnMessage(48, 100), NoteOffMessage(48), NoteOnMessage(50, 100),
                     NoteOffMessage(50), NoteOnMessage(51, 100), NoteOffMessage(51),
                     NoteOnMessage(52, 100), NoteOffMessage(52)}));
    for (int key = 0; key < 30; ++key) EXPECT_FALSE(p.Lit(key)) << key;
    EXPECT_EQ(p.state.MouseKey, -1);
}

// Each key left behind in a glide rings on for its release time; gliding back onto it first
// ends that release, as a key pressed again does.
TEST_F(MouseKeysTest, AGlideWithAReleaseTimeLetsEachKeyRingOn) {
    p.state.SustainTime = 2000;
    Press(At(0));
    Drag(At(2));
    EXPECT_EQ(p.TakeSent(), NoteOns({48, 50})) << "C rings on";
    Drag(At(0));
    EXPECT_EQ(p.TakeSent(), (Words{NoteOffMessage(48), NoteOnMessage(48, 100)}));
    Let(At(0));
    EXPECT_TRUE(p.TakeSent().empty());
    p.parts.port.midiOutReset();  // panic: what rings stops at once
    const Words sent = p.TakeSent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(Words(sent.begin(), sent.begin() + 2), NoteOffs({50, 48}));
}

// The computer keyboard and the mouse hold the same key: the light stays until both let go.
TEST_F(MouseKeysTest, AKeyHeldByBothKeepsItsLightUntilBothLetGo) {
    p.keyboard.Picture1_KeyDown('A');
    Press(At(0));
    Let(At(0));
    EXPECT_TRUE(p.Lit(0)) << "A is still down";
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_FALSE(p.Lit(0));

    Press(At(0));
    p.keyboard.Picture1_KeyDown('A');
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_TRUE(p.Lit(0)) << "the mouse still holds it";
    Let(At(0));
    EXPECT_FALSE(p.Lit(0));
    // The note, struck again by the second (its note off first), sounds until the last of the
    // two lets go.
    const uint32_t on = NoteOnMessage(48, 100), off = NoteOffMessage(48);
    EXPECT_EQ(p.TakeSent(), (Words{on, off, on, off, on, off, on, off}));
}

// A key let go with a release time, then the same note held with the mouse: when the key's
// release comes, the note the mouse holds sounds on.
TEST_F(MouseKeysTest, AReleaseThatRingsOnDoesNotCutTheNoteTheMouseHolds) {
    p.state.SustainTime = 30;
    p.keyboard.Picture1_KeyDown('A');
    p.keyboard.Picture1_KeyUp('A');
    Press(At(0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p.state.PendingReleases.empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(p.state.PendingReleases.empty()) << "A's release came";
    const uint32_t on = NoteOnMessage(48, 100), off = NoteOffMessage(48);
    EXPECT_EQ(p.Sent(), (Words{on, off, on}));
    EXPECT_TRUE(p.parts.out.Sounds(48));
    p.state.SustainTime = 0;
    Let(At(0));
    EXPECT_EQ(p.TakeSent(), (Words{on, off, on, off}));
}

// A press on the keys plays and does not move the window; a press beside them still drags it.
TEST_F(MouseKeysTest, OnlyTheRestOfTheFaceDragsTheWindow) {
    WriteRegString(p.store, registry::HKEY_CURRENT_USER, kDesktopKey, "DragFullWindows", "1");
    p.pl.SetLeft(3000);
    p.pl.SetTop(1500);
    const QPoint before = p.pl.pos();
    Press(At(7));
    Drag(At(7) + QPointF(0, -40));  // up off the keys, onto the face
    Let(At(7) + QPointF(0, -40));
    EXPECT_EQ(p.pl.pos(), before);
    EXPECT_EQ(p.TakeSent(), (Words{NoteOnMessage(55, 100), NoteOffMessage(55)}));

    const QPointF face(60, 80);
    Press(face);
    Drag(face + QPointF(10, 5));
    Let(face + QPointF(10, 5));
    EXPECT_EQ(p.pl.pos(), before + QPoint(10, 5));
    EXPECT_TRUE(p.TakeSent().empty());
}

// With Velocity From Mouse Position a press near a key's top strikes it softer than one near
// its front edge; off (the default), where it is struck does not matter. The window shows the
// velocity of each strike.
TEST_F(MouseKeysTest, WhereAKeyIsStruckSetsItsVelocityWhenChosen) {
    auto strike = [&](int key, float depth) {
        const resources::KeyArea& a = resources::PLKeyAreas()[static_cast<size_t>(key)];
        const QPointF at(forms::TwipsToPixelsX(a.left + a.width / 2),
                         forms::TwipsToPixelsY(a.top + depth * a.height));
        Press(at);
        Let(at);
        const Words sent = p.TakeSent();
        return sent.empty() ? -1 : int(sent.front() >> 16);
    };
    EXPECT_EQ(strike(0, 0.05f), 100) << "off by default";
    p.parts.mouseKeys.SetVelocityFromPosition(true);
    const int top = strike(0, 0.03f), middle = strike(0, 0.5f), front = strike(0, 0.97f);
    EXPECT_LT(top, middle);
    EXPECT_LT(middle, front);
    EXPECT_LE(top, 30);
    EXPECT_GE(front, 95);
    EXPECT_LT(strike(1, 0.1f), strike(1, 0.9f)) << "black keys too";
    EXPECT_EQ(p.parts.expression.Flash()->Title(), "Velocity");

    // The slider's velocity is the loudest; a strike is never silent unless the slider is.
    const struct {
        int key;
        float y;
        int velocity;
        int expected;
    } cases[] = {
        {0, 3405, 127, 127}, {0, 1995, 127, 32}, {0, 1995, 100, 25}, {0, 1995, 2, 1},
        {0, 1995, 0, 0},     {0, 9999, 64, 64},  {0, -50, 64, 16},   {5, 2700, 127, 79},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MouseKeys::StruckVelocity(c.key, c.y, c.velocity), c.expected)
            << c.key << " at " << c.y << " of " << c.velocity;
}

TEST_F(MouseKeysTest, OtherButtonsPlayNothing) {
    Send(QEvent::MouseButtonPress, At(0), Qt::RightButton, Qt::RightButton);
    Send(QEvent::MouseButtonRelease, At(0), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(p.TakeSent().empty());
    EXPECT_FALSE(p.Lit(0));
}

}  // namespace
}  // namespace vornic
