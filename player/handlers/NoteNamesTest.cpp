/*
 * Tests the names of notes and drums, first in the tables alone and then on a whole player held in
 * memory. The table test checks both spellings and the ends of each range. The fixture's tests
 * turn the player's own controls (octave, pitch, channel) and read what a key's face, its tooltip
 * and its name for screen readers say afterwards.
 */
#include <gtest/gtest.h>

#include <QString>

#include "player/handlers/AccessibleKeys.h"
#include "player/handlers/NoteNames.h"
#include "player/resources/NoteNames.h"
#include "tests/support/MemoryPlayer.h"

namespace vornic {
namespace {

using resources::NoteSpelling;

// The octave number is the note divided by 12, less one: 60 / 12 - 1 gives C4 and note 0 gives
// C-1. German differs in two places: 70 is B and 71 is H, while the other sharps keep their names.
// Notes outside 0 to 127 have an empty name, and percussion names run from 27 to 87.
TEST(NoteNamesTable, NotesInBothSpellingsAndTheDrumsOfGeneralMidi) {
    const struct {
        int note;
        const char* english;
        const char* german;
    } notes[] = {
        {60, "C4", "C4"},  {61, "C\u266F4", "C\u266F4"},
        {69, "A4", "A4"},  {70, "A\u266F4", "B4"},
        {71, "B4", "H4"},  {0, "C-1", "C-1"},
        {127, "G9", "G9"}, {-1, "", ""},
        {128, "", ""},
    };
    for (const auto& n : notes) {
        SCOPED_TRACE(n.note);
        EXPECT_EQ(resources::NoteName(n.note, NoteSpelling::English), QString::fromUtf8(n.english));
        EXPECT_EQ(resources::NoteName(n.note, NoteSpelling::German), QString::fromUtf8(n.german));
    }
    const std::pair<int, const char*> drums[] = {
        {27, "High Q"},         {35, "Acoustic Bass Drum"}, {36, "Bass Drum 1"},
        {38, "Acoustic Snare"}, {42, "Closed Hi-Hat"},      {49, "Crash Cymbal 1"},
        {60, "Hi Bongo"},       {81, "Open Triangle"},      {87, "Open Surdo"},
    };
    for (const auto& [note, name] : drums) EXPECT_EQ(resources::PercussionName(note), name) << note;
    EXPECT_FALSE(resources::PercussionName(26));
    EXPECT_FALSE(resources::PercussionName(88));
}

class NoteNamesTest : public testing::Test {
  protected:
    NoteNames& names() { return p.parts.noteNames; }
    test::MemoryPlayer p;
};

// Off by default; shown, a white key writes its note on its face and every key has it as its
// tooltip, following the octave, the transposition and the spelling.
TEST_F(NoteNamesTest, EachKeyNamesTheNoteItPlaysNow) {
    EXPECT_FALSE(names().Shown());
    EXPECT_EQ(names().Face(0), "");
    EXPECT_EQ(names().Tooltip(1), "");
    names().SetShown(true);
    names().SetSpelling(NoteSpelling::English);
    // The rows run in order and each change stays in force for the rows after it. Key 0 is note 48
    // at first, 60 with octave button 5 and 61 after the pitch goes up.
    const struct {
        const char* what;
        std::function<void()> change;
        int key;
        const char* face;
        const char* tooltip;
    } cases[] = {
        {"octave button 4: key 0 is C3", [] {}, 0, "C3", "C3"},
        {"a black key's note does not fit on it", [] {}, 1, "", "C\u266F3"},
        {"octave button 5", [&] { p.sound.SelectOctave(5); }, 0, "C4", "C4"},
        {"a semitone up: the white key plays a sharp", [&] { p.sound.PitchUp(); }, 0, "C\u266F4",
         "C\u266F4"},
        {"German: B is H",
         [&] {
             // Takes back the semitone of the row before, so key 11 is note 71, the German H, and
             // key 10 is 70, the German B.
             p.sound.PitchDown();
             names().SetSpelling(NoteSpelling::German);
         },
         11, "H4", "H4"},
        {"German: B flat is B", [] {}, 10, "", "B4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The change comes before both checks, since the names are worked out when asked for.
        c.change();
        EXPECT_EQ(names().Face(c.key), QString::fromUtf8(c.face));
        EXPECT_EQ(names().Tooltip(c.key), QString::fromUtf8(c.tooltip));
    }
}

// On channel 10 each key strikes a drum: its tooltip and its name for screen readers say which,
// its face keeps the note.
TEST_F(NoteNamesTest, OnChannelTenTheKeysNameTheirDrums) {
    names().SetShown(true);
    names().SetSpelling(NoteSpelling::English);
    p.sound.SelectOctave(3);  // key 0 is note 36
    // The note is already 38, a snare on channel 10, but on the channel in use it is no drum.
    EXPECT_EQ(names().DrumOfKey(2), "");
    p.parts.channelChoice.SelectChannel(10);
    // Key 0 plays note 36 and key 2 plays 38, two of the drums checked in the table test.
    EXPECT_EQ(names().DrumOfKey(0), "Bass Drum 1");
    EXPECT_EQ(names().Tooltip(2), "Acoustic Snare (D2)");
    EXPECT_EQ(names().Face(2), "D2");
    EXPECT_EQ(p.parts.accessibleKeys.KeyName(2), "Acoustic Snare, D2, key S");
    // Hidden, the names say nothing, and screen readers hear the notes alone.
    names().SetShown(false);
    EXPECT_EQ(names().Tooltip(2), "");
    EXPECT_EQ(p.parts.accessibleKeys.KeyName(2), "D2, key S");
    // Names are shown again on channel 1, so the empty drum name comes from the channel and not
    // from hiding.
    p.parts.channelChoice.SelectChannel(1);
    names().SetShown(true);
    EXPECT_EQ(names().DrumOfKey(2), "");
}

}  // namespace
}  // namespace vornic
