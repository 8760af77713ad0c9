// The main window of the composition root's player as a screen reader sees it: the keyboard's
// keys named by their notes and computer keys and pressed while held, the choices checked as
// they are chosen, and the sliders speaking in the panel's units.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCoreApplication>

#include "platform/forms/Pump.h"
#include "platform/keyboard/VirtualKeys.h"
#include "player/handlers/AccessibleKeys.h"
#include "player/handlers/MouseKeys.h"
#include "player/resources/PLDescription.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using keyboard::KeyLegends;

// Each key is reached as a child of this one interface, so the child number is the key's index: 0
// for the lowest key, 29 for the highest.
QAccessibleInterface* Keyboard(test::MemoryPlayer& p) {
    return QAccessible::queryAccessibleInterface(p.parts.accessibleKeys.Widget());
}

QString KeyName(test::MemoryPlayer& p, int index) {
    return Keyboard(p)->child(index)->text(QAccessible::Name);
}

// A key tells its press twice, as pressed and as checked, and each call here also proves that the
// two agree. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
bool Pressed(test::MemoryPlayer& p, int index) {
    const QAccessible::State state = Keyboard(p)->child(index)->state();
    EXPECT_EQ(state.pressed, state.checked) << "key " << index;
    return state.pressed;
}

// The accessible interface of the slider control inside a place of PL.
QAccessibleInterface* SliderIn(QWidget* place) {
    // The place is expected to hold exactly one accessible child, the slider. Any other number
    // gives null, which the callers assert against before they use it.
    QAccessibleInterface* site = QAccessible::queryAccessibleInterface(place);
    return site && site->childCount() == 1 ? site->child(0) : nullptr;
}

TEST(AccessibleKeys, EachKeySaysItsNoteAndTheComputerKeyThatPlaysIt) {
    test::MemoryPlayer p;
    // The legends are fixed to the US layout, so the expected key names do not depend on the
    // keymap of the machine that runs the test.
    p.parts.keyLabels.SetLegendSource([] { return KeyLegends::OfLayout("us"); });
    QAccessibleInterface* keyboard = Keyboard(p);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->role(), QAccessible::Grouping);
    EXPECT_EQ(keyboard->text(QAccessible::Name), "Keyboard");
    ASSERT_EQ(keyboard->childCount(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(keyboard->child(i)->role(), QAccessible::PushButton);
        // Index, child and parent must lead back to each other. The interfaces are compared by
        // address, so asking twice for a key has to give the same object.
        EXPECT_EQ(keyboard->indexOfChild(keyboard->child(i)), i);
        EXPECT_EQ(keyboard->child(i)->parent(), keyboard);
    }

    struct Case {
        const char* what;
        std::function<void()> change;
        int key;
        const char* name;
    };
    // The rows build on each other: one player serves them all and every change stays in force, so
    // their order matters. With octave index 4 the lowest key is note 48, C3. A semitone up makes
    // it 49, and octave index 0 takes off four octaves, giving 1, "C sharp -1". Two semitones down
    // give -1, which is no MIDI note, while the key beside it is then note 0, "C-1".
    const Case cases[] = {
        // Octave button 5 (index 4): the lowest key is C3; US keys by position.
        {"at the start", [] {}, 0, "C3, key A"},
        {"a black key", [] {}, 1, "C sharp 3, key W"},
        {"a key no computer key plays in mode I", [] {}, 16, "E4"},
        {"in mode II", [&] { p.sound.SelectLayout(1); }, 0, "C3, key Z"},
        {"mode II reaches further", [] {}, 28, "E5, key P"},
        {"a semitone up", [&] { p.sound.PitchUp(); }, 0, "C sharp 3, key Z"},
        {"the lowest octave", [&] { p.sound.SelectOctave(0); }, 0, "C sharp -1, key Z"},
        {"below the MIDI notes", [&] { p.sound.PitchDown(), p.sound.PitchDown(); }, 0, "no note"},
        {"its neighbour is the lowest note", [] {}, 1, "C-1, key S"},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(KeyName(p, c.key), c.name) << c.what;
    }
}

TEST(AccessibleKeys, NoteNamesCountOctavesFromMiddleCAsFour) {
    // The expected octave is the note divided by 12, rounded down, less one: 60 gives 5 - 1 = 4,
    // and 127 gives 10 - 1 = 9 with 7 left over, the G. Notes 0 to 11 therefore fall in octave -1.
    // After "sharp" a space parts the name from the octave, so the minus sign stands apart from
    // the word.
    EXPECT_EQ(AccessibleKeys::NoteName(60), "C4");
    EXPECT_EQ(AccessibleKeys::NoteName(69), "A4");
    EXPECT_EQ(AccessibleKeys::NoteName(70), "A sharp 4");
    EXPECT_EQ(AccessibleKeys::NoteName(0), "C-1");
    EXPECT_EQ(AccessibleKeys::NoteName(1), "C sharp -1");
    EXPECT_EQ(AccessibleKeys::NoteName(127), "G9");
}

TEST(AccessibleKeys, AKeyIsPressedWhileTheKeyboardOrTheMouseHoldsIt) {
    test::MemoryPlayer p;
    EXPECT_FALSE(Pressed(p, 0));
    // In the first mode the computer key A plays index 0. The check on index 2, the next white
    // key, shows that the press marks its own key and not its neighbour as well.
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_TRUE(Pressed(p, 0));
    EXPECT_FALSE(Pressed(p, 2));
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_FALSE(Pressed(p, 0));

    // The mouse on the key of index 4 (E).
    const resources::KeyArea& e = resources::PLKeyAreas()[4];
    // The point lies near the bottom edge of the white key, because on a keyboard the black keys
    // overlap the upper part of the white ones and a higher point could hit one of them.
    p.parts.mouseKeys.PL_MouseDown(1, 0, e.left + 10, e.top + e.height - 30);
    EXPECT_TRUE(Pressed(p, 4));
    // The button is let go at the window's corner, away from the key: the release must end the key
    // that was pressed, wherever the pointer is by then.
    p.parts.mouseKeys.PL_MouseUp(1, 0, 0, 0);
    EXPECT_FALSE(Pressed(p, 4));
}

TEST(AccessibleKeys, TheWindowListsTheKeyboardAndNotTheLayersDrawnOverIt) {
    test::MemoryPlayer p;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&p.pl);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    QStringList names;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(window->indexOfChild(child), i);
        names << child->text(QAccessible::Name);
        // No anonymous fillers: every control says what it is.
        EXPECT_NE(child->role(), QAccessible::Client)
            << child->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << i;
    }
    EXPECT_TRUE(names.contains("Keyboard"));
    EXPECT_TRUE(names.contains("Octave 5"));
    EXPECT_TRUE(names.contains("Velocity"));
    // Thirty indicators and the key labels stay out: the keyboard's keys tell what they show.
    // The state badges are read, in words.
    EXPECT_FALSE(names.contains(""));
    EXPECT_TRUE(names.contains("MIDI channel 1"));
    EXPECT_EQ(window->childCount(), 30);
}

TEST(AccessibleKeys, TheChoicesAreCheckedAsTheyAreChosen) {
    test::MemoryPlayer p;
    // Every control asked must also say that it can be checked, or its unchecked state would mean
    // nothing to a screen reader. The state is a bit field, and bool() keeps the lambda from
    // returning the field's integer type.
    auto checked = [&](QWidget* control) {
        const QAccessible::State state = QAccessible::queryAccessibleInterface(control)->state();
        EXPECT_TRUE(state.checkable);
        return bool(state.checked);
    };
    // The player starts with octave index 4 and the first layout chosen.
    EXPECT_TRUE(checked(p.pl.Image4(4)));
    EXPECT_TRUE(checked(p.pl.Image8(0)));
    EXPECT_FALSE(checked(p.pl.Image8(1)));
    p.sound.SelectOctave(7);
    p.sound.SwitchLayout();
    // All nine octave buttons are looked at, since choosing index 7 must also uncheck index 4:
    // exactly one may be checked at a time.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(checked(p.pl.Image4(i)), i == 7) << i;
    EXPECT_FALSE(checked(p.pl.Image8(0)));
    EXPECT_TRUE(checked(p.pl.Image8(1)));
    // The spoken number counts from one, so index 7 is "Octave 8".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(p.pl.Image4(7))->text(QAccessible::Name),
              "Octave 8");
}

TEST(AccessibleKeys, TheDisplaysSayWhatTheyShowAfterTheirTitle) {
    test::MemoryPlayer p;
    auto name = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(p.pl.Label1), "Instrument: 000 - Instrument 0");
    p.sound.NextInstrument();
    EXPECT_EQ(name(p.pl.Label1), "Instrument: 001 - Instrument 1");
    p.sound.NextChordType();
    EXPECT_EQ(name(p.pl.Label2), "Chord: Major");
    p.sound.PitchDown();
    EXPECT_EQ(name(p.pl.Label3), "Transposition: -1");
    // The caption is set directly, without choosing an output, which shows that the name follows
    // whatever text the display holds.
    p.pl.Label4->SetCaption("Second");
    EXPECT_EQ(name(p.pl.Label4), "MIDI output: Second");
    // The output's display opens the list of outputs: a button.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(p.pl.Label4)->role(), QAccessible::ButtonMenu);
}

TEST(AccessibleKeys, TheSlidersSpeakInThePanelsUnitsAndCanBeSetByTheScreenReader) {
    test::MemoryPlayer p;
    // The sliders count in finer steps than the panel shows: 1000 to one unit of velocity and 100
    // to one millisecond of release. So 63500 stands for 63.5 and is told as 64, 50000 is 500 ms,
    // and the top of 250000 is 2500 ms.
    p.sound.mVOL().SetRange(Variant::Int32(127000));
    p.sound.Sus().SetRange(Variant::Int32(250000));
    p.sound.mVOL().ASetValue(Variant::Int32(63500));
    p.sound.Sus().ASetValue(Variant::Int32(50000));

    QAccessibleInterface* velocity = SliderIn(p.pl.mVOL);
    QAccessibleInterface* release = SliderIn(p.pl.Sus);
    ASSERT_NE(velocity, nullptr);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(velocity->role(), QAccessible::Slider);
    EXPECT_EQ(velocity->text(QAccessible::Name), "Velocity");
    EXPECT_EQ(release->text(QAccessible::Name), "Release");
    // Halves to the even neighbour, as the panel takes it.
    EXPECT_EQ(velocity->valueInterface()->currentValue().toDouble(), 64);
    EXPECT_EQ(velocity->valueInterface()->maximumValue().toDouble(), 127);
    EXPECT_EQ(velocity->text(QAccessible::Value), "64");
    EXPECT_EQ(release->text(QAccessible::Value), "500 ms");
    EXPECT_EQ(release->valueInterface()->maximumValue().toDouble(), 2500);

    // Set by the screen reader: the slider moves as for the mouse, and the panel takes it.
    velocity->valueInterface()->setCurrentValue(80);
    EXPECT_EQ(p.state.Velocity, 80);
    EXPECT_EQ(velocity->valueInterface()->currentValue().toDouble(), 80);
    release->valueInterface()->setCurrentValue(9999);  // kept in the range
    // 9999 ms lies beyond the slider's top, so the state receives the top itself, 2500.
    EXPECT_EQ(p.state.SustainTime, 2500);
    // Only the direction and a moderate size of the step are held to, between 70 and 80, so the
    // slider's step can be tuned without breaking the test.
    velocity->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_LT(p.state.Velocity, 80);
    EXPECT_GT(p.state.Velocity, 70);
}

TEST(AccessibleKeys, AButtonPressedByTheScreenReaderDoesWhatAClickDoes) {
    test::MemoryPlayer p;
    QAccessibleInterface* up = QAccessible::queryAccessibleInterface(p.pl.Image6);
    ASSERT_NE(up->actionInterface(), nullptr);
    // value(0) gives an empty string when the list is empty, so a button without actions fails
    // this comparison instead of reading past the end.
    EXPECT_EQ(up->actionInterface()->actionNames().value(0),
              QAccessibleActionInterface::pressAction());
    up->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Not inside the screen reader's request, but on the next turn of the event loop.
    EXPECT_EQ(p.pl.Label3->Caption(), "0");
    forms::DoEvents();
    EXPECT_EQ(p.pl.Label3->Caption(), "1");

    QAccessibleInterface* octave = QAccessible::queryAccessibleInterface(p.pl.Image4(2));
    octave->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    forms::DoEvents();
    // The octave choice arrives in the state as a shift in semitones, twelve to the octave.
    EXPECT_EQ(p.state.OctaveShift, -12);
}

}  // namespace
}  // namespace vornic
