// What sounds is what shows, on the composition root's player: every key whose note sounds wears
// its ring, whoever holds the note, and a screen reader hears those keys pressed.
#include <gtest/gtest.h>

#include <QAccessible>
#include <chrono>
#include <set>

#include "platform/keyboard/VirtualKeys.h"
#include "player/handlers/SoundingKeys.h"
#include "player/resources/PLDescription.h"
#include "tests/support/EnginePlayer.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

std::set<int> Rung(test::MemoryPlayer& p) {
    std::set<int> keys;
    for (int i = 0; i < SoundingKeys::kKeys; ++i)
        if (p.parts.soundingKeys.Rung(i)) keys.insert(i);
    return keys;
}

std::set<int> Pressed(test::MemoryPlayer& p) {
    QAccessibleInterface* keyboard =
        QAccessible::queryAccessibleInterface(p.parts.accessibleKeys.Widget());
    std::set<int> keys;
    for (int i = 0; i < keyboard->childCount(); ++i)
        if (keyboard->child(i)->state().pressed) keys.insert(i);
    return keys;
}

TEST(SoundingKeys, TheNotesOfAChordShowOnTheirKeysWhileTheySound) {
    test::MemoryPlayer p;
    EXPECT_EQ(Rung(p), std::set<int>{});
    p.sound.NextChordType();  // Major: root, third, fifth, octave
    p.keyboard.Picture1_KeyDown('A');
    // The held key is lit over its ring; the other notes wear theirs.
    EXPECT_EQ(Rung(p), (std::set<int>{0, 4, 7, 12}));
    EXPECT_TRUE(p.Lit(0));
    EXPECT_FALSE(p.Lit(4));
    EXPECT_EQ(Pressed(p), (std::set<int>{0, 4, 7, 12}));
    // A semitone up, the keys play other notes: the notes that sound (C3 E3 G3 C4) now lie on
    // the keys of index 3, 6 and 11, and C3 below the lowest; an octave up, all below it.
    p.sound.PitchUp();
    EXPECT_EQ(Rung(p), (std::set<int>{3, 6, 11}));
    p.sound.SelectOctave(5);
    EXPECT_EQ(Rung(p), std::set<int>{});
    EXPECT_EQ(Pressed(p), std::set<int>{0}) << "the held key is pressed all the same";
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_EQ(Rung(p), std::set<int>{});
    EXPECT_EQ(Pressed(p), std::set<int>{});
}

TEST(SoundingKeys, WhateverHoldsANoteRingsItsKey) {
    test::MemoryPlayer p;
    struct Case {
        const char* what;
        std::function<void()> play;
        std::set<int> rung;
    };
    const resources::KeyArea& e = resources::PLKeyAreas()[4];
    const Case cases[] = {
        {"the mouse on a key",
         [&] { p.parts.mouseKeys.PL_MouseDown(1, 0, e.left + 10, e.top + e.height - 30); },
         {4}},
        {"let go", [&] { p.parts.mouseKeys.PL_MouseUp(1, 0, 0, 0); }, {}},
        {"the pedal down, a key struck and let go",
         [&] {
             p.keyboard.Picture1_KeyDown(keyboard::vk::kLeftShift);
             p.keyboard.Picture1_KeyDown('D');
             p.keyboard.Picture1_KeyUp('D');
         },
         {4}},
        {"the pedal up", [&] { p.keyboard.Picture1_KeyUp(keyboard::vk::kLeftShift); }, {}},
        // Another source that plays through the output, a MIDI input say: E4 and a note
        // above the keyboard.
        {"another source",
         [&] {
             p.parts.out.NoteOn(0x40000, 64, 90);
             p.parts.out.NoteOn(0x40000, 100, 90);
         },
         {16}},
        {"panic", [&] { p.sound.Panic(); }, {}},
    };
    for (const Case& c : cases) {
        c.play();
        EXPECT_EQ(Rung(p), c.rung) << c.what;
    }
}

TEST(SoundingKeys, AReleasedKeyRingsUntilItsReleaseTimeIsOut) {
    test::ManualClock clock;
    test::ManualTimer timer;
    test::MemoryPlayer p(clock, timer);
    p.state.SustainTime = 500;
    p.keyboard.Picture1_KeyDown('A');
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_FALSE(p.Lit(0));
    EXPECT_EQ(Rung(p), std::set<int>{0}) << "still ringing out";
    clock.now += std::chrono::milliseconds(500);
    ASSERT_TRUE(timer.Fire(clock));
    EXPECT_EQ(Rung(p), std::set<int>{});
}

}  // namespace
}  // namespace vornic
