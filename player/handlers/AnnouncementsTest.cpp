// What a screen reader is told of the changes the player makes: each change once, in words,
// whichever control made it; a step that changes nothing, and a note, say nothing.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMouseEvent>
#include <functional>

#include "platform/forms/Pump.h"
#include "player/handlers/Expression.h"
#include "player/window/Mnu.h"
#include "player/window/ValueFlash.h"
#include "tests/support/Announcements.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/TempDir.h"

namespace vornic {
namespace {

// Only keys without a character need a name here; letters and digits are passed to Tap as '3' or
// 'A', whose character values are their key codes.
constexpr int16_t kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kPageUp = 33, kSpace = 32,
                  kEsc = 27, kCapsLock = 20, kInsert = 45, kF12 = 123;

// A player with known slider positions and a recorder of what is announced. The recorder is
// declared after the player, so it is built after it and destroyed before it.
class AnnouncementsTest : public testing::Test {
  protected:
    AnnouncementsTest() {
        // The velocity slider counts in thousandths, so 100000 of 127000 is velocity 100. The F12
        // case below starts from it and hears 104.
        p.sliders.mVOL.SetRange(Variant::Int32(127000));
        p.sliders.mVOL.ASetValue(Variant::Int32(100000));
        p.sliders.Sus.SetRange(Variant::Int32(250000));
        p.sound.TakeVelocity();
        // Drops whatever the setup itself announced, so that the first case starts from silence.
        heard.Take();
    }
    // Press and release together, so no key is left held for the next case.
    void Tap(int16_t code) {
        p.keyboard.Picture1_KeyDown(code);
        p.keyboard.Picture1_KeyUp(code);
    }
    PlayerParts& parts() { return p.parts; }

    test::MemoryPlayer p;
    test::HeardAnnouncements heard;
};

// The cases share one player and run in order, each starting from the state the last one left: "3
// again" is silent only because "3" came before it. Adding, moving or removing a case can change
// what later ones should hear. An empty list means that nothing may be said.
TEST_F(AnnouncementsTest, EachChangeIsSaidOnceAndWhatChangesNothingSaysNothing) {
    test::TempDir folder("vornic-announced");
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList said;
    } cases[] = {
        {"Up at the first instrument", [&] { Tap(kUp); }, {}},
        {"Down", [&] { Tap(kDown); }, {"Instrument: 001 - Instrument 1"}},
        {"Left at the first chord type", [&] { Tap(kLeft); }, {}},
        {"Right", [&] { Tap(kRight); }, {"Chord: Major"}},
        {"3: the octave", [&] { Tap('3'); }, {"Octave 3"}},
        {"3 again", [&] { Tap('3'); }, {}},
        {"Page Up", [&] { Tap(kPageUp); }, {"Transposition: 1"}},
        {"a note, held and let go", [&] { Tap('A'); }, {}},
        {"Space", [&] { Tap(kSpace); }, {"Mode II"}},
        {"Space again", [&] { Tap(kSpace); }, {"Mode I"}},
        {"Esc", [&] { Tap(kEsc); }, {"All notes stopped"}},
        {"Caps Lock twice",
         [&] {
             // The first tap latches the pedal and the second releases it, so the next case finds
             // it up again.
             Tap(kCapsLock);
             Tap(kCapsLock);
         },
         {"Sustain pedal latched", "Sustain pedal released"}},
        {"Caps Lock, then Esc",
         [&] {
             // Esc has two effects here, stopping the notes and releasing the pedal, but they must
             // be said in one announcement.
             Tap(kCapsLock);
             Tap(kEsc);
         },
         {"Sustain pedal latched", "All notes stopped, sustain pedal released"}},
        {"F12", [&] { Tap(kF12); }, {"Velocity 104"}},
        {"Insert", [&] { Tap(kInsert); }, {"Modulation 16"}},
        {"MIDI channel 3", [&] { parts().channelChoice.SelectChannel(3); }, {"MIDI channel 3"}},
        {"MIDI channel 3 again", [&] { parts().channelChoice.SelectChannel(3); }, {}},
        {"MIDI channel 1 with the pedal latched",
         [&] {
             // Channel 3 is still chosen from the cases above; had channel 1 been in use, choosing
             // it would not count as a change.
             Tap(kCapsLock);
             parts().channelChoice.SelectChannel(1);
         },
         {"Sustain pedal latched", "MIDI channel 1, sustain pedal released"}},
        {"the MIDI input None while none plays",
         [&] { parts().inputChoice.SelectInput("None"); },
         {}},
        {"the MIDI input Keys",
         [&] { parts().inputChoice.SelectInput("Keys"); },
         {"MIDI input: Keys"}},
        {"the MIDI input None",
         [&] { parts().inputChoice.SelectInput("None"); },
         {"MIDI input: None"}},
        {"the output Second",
         [&] { parts().outputChoice.SwitchOutput("Second"); },
         {"MIDI output: Second"}},
        {"a recording, started and stopped",
         [&] {
             // The announcement carries the file's name without its folder.
             parts().recordingChoice.StartRecording(folder / "take.mid");
             parts().recordingChoice.StopRecording();
         },
         {"Recording to take.mid", "Recording stopped"}},
        {"the menu's key choices",
         [&] {
             // Five clicks but four announcements: the first item is already in use. The last
             // click turns staying on top on, as the menu item starts unchecked.
             Mnu& mnu = p.parts.chrome.MnuWindow();
             emit mnu.byPositionItem->Click();  // in use already
             emit mnu.byLetterItem->Click();
             emit mnu.keyLabelsItem->Click();
             emit mnu.velocityFromMouseItem->Click();
             emit mnu.m_ontop->Click();
         },
         {"Keys by letter", "Key labels hidden", "Velocity from mouse position on",
          "Always on top"}},
        {"the key map Piano, two rows",
         [&] { parts().keyChoices.ChooseKeyMap("piano-two-rows"); },
         {"Key map: Piano, two rows"}},
        {"back to Mode I from it", [&] { parts().keyChoices.ChooseKeyMap("mode-i"); }, {"Mode I"}},
    };
    // The trace names the failing case. Taking the announcements after each act also keeps
    // leftovers from being counted against the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(heard.Take(), c.said);
    }
}

// A slider set from a screen reader says its value at once; one dragged with the mouse shows
// its value as it goes, as the velocity keys show it, and says it once, when let go.
TEST_F(AnnouncementsTest, ASliderSaysItsValueOnceAMoveIsOver) {
    QWidget* release = p.sliders.Sus.Widget();
    ASSERT_NE(release, nullptr);
    QAccessibleValueInterface* value =
        QAccessible::queryAccessibleInterface(release)->valueInterface();
    ASSERT_NE(value, nullptr);
    // The value is given in the panel's milliseconds, not in the slider's own units. No event loop
    // turn follows, so the announcement must be made within the call.
    value->setCurrentValue(1200);
    EXPECT_EQ(heard.Take(), QStringList({"Release 1200 milliseconds"}));
    // Both sliders use the same flash, so its title must change from "Release" to "Velocity" once
    // the drag begins.
    ValueFlash* flash = p.parts.expression.Flash();
    EXPECT_EQ(flash->Title(), "Release");
    EXPECT_EQ(flash->Value(), "1200 ms");

    QWidget* velocity = p.sliders.mVOL.Widget();
    // Events sent directly skip Qt's search for the widget under the pointer, so the innermost
    // child at the middle is looked up here. If no child lies there, the slider's widget takes
    // them itself.
    QWidget* track = velocity->childAt(velocity->width() / 2, velocity->height() / 2);
    if (!track) track = velocity;
    auto send = [&](QEvent::Type type, double x, Qt::MouseButtons held) {
        const QPointF at(x, track->height() / 2.0);
        QMouseEvent event(type, at, track->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(track, &event);
    };
    send(QEvent::MouseButtonPress, track->width() * 0.8, Qt::LeftButton);
    // Several moves, so that a slider speaking at every step would be caught below.
    for (double x : {0.7, 0.6, 0.5}) send(QEvent::MouseMove, track->width() * x, Qt::LeftButton);
    EXPECT_TRUE(heard.Take().isEmpty()) << "said while the drag goes on";
    EXPECT_EQ(flash->Title(), "Velocity");
    EXPECT_EQ(flash->Value(), QString::number(p.state.Velocity));
    // By Qt's convention the buttons of a release event no longer include the one let go.
    send(QEvent::MouseButtonRelease, track->width() * 0.5, Qt::NoButton);
    // Lets work queued for the event loop run, so a late or repeated announcement is counted too.
    forms::DoEvents();
    EXPECT_EQ(heard.Take(), QStringList({QStringLiteral("Velocity %1").arg(p.state.Velocity)}));
    // The checks above compare with the state itself and would also hold if the drag had moved
    // nothing; this one shows that velocity really fell from 100.
    EXPECT_LT(p.state.Velocity, 100);
}

}  // namespace
}  // namespace vornic
