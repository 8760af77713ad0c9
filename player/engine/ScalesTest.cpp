#include <gtest/gtest.h>

#include <set>

#include "player/engine/Scales.h"

namespace vornic {
namespace {

int ScaleRow(std::string_view word) {
    return ScaleOfWord(word).value_or(-1);
}

// Every note of every scale, in every key, counted by hand from the steps of the table: what
// Contains says must be exactly the pitch classes of the steps moved to the key.
TEST(Scales, EachScaleHoldsItsStepsInEveryKeyAndOctave) {
    for (int scale = 1; scale < static_cast<int>(kScales.size()); ++scale) {
        SCOPED_TRACE(kScales[scale].name);
        for (int key = 0; key < 12; ++key) {
            const MusicalKey k{key, scale};
            std::set<int> classes;
            for (int i = 0; i < kScales[scale].size; ++i)
                classes.insert((key + kScales[scale].steps[i]) % 12);
            for (int note = -24; note < 140; ++note)
                EXPECT_EQ(k.Contains(note), classes.contains(((note % 12) + 12) % 12))
                    << "key " << key << " note " << note;
        }
    }
}

TEST(Scales, ANoteOutsideTheScalePlaysTheScaleNoteNearestBelow) {
    const struct {
        const char* scale;
        int key;
        int64_t note, locked;
    } cases[] = {
        {"off", 0, 61, 61},               // no scale: every note as it is
        {"major", 0, 61, 60},             // C# in C major: C
        {"major", 0, 60, 60},             // in the scale: itself
        {"major", 0, 70, 69},             // Bb: A
        {"major", 2, 60, 59},             // C in D major: B (C# is above)
        {"dorian", 2, 63, 62},            // D# in D dorian: D
        {"dorian", 2, 66, 65},            // F# in D dorian: F
        {"minor-pentatonic", 9, 68, 67},  // G# in A minor pentatonic: G
        {"minor-pentatonic", 9, 66, 64},  // F# : E, two below
        {"major-pentatonic", 0, 71, 69},  // B in C major pentatonic: A
        {"blues", 0, 62, 60},             // D in C blues: C
        {"whole-tone", 0, 61, 60},        // C#: C
        {"major", 0, 1, 0},               // the lowest octave
        {"major", 0, -1, -1},             // below 0 too: B of the octave below
        {"major", 0, -11, -12},           // C# below 0: C
        {"harmonic-minor", 0, 70, 68},    // Bb in C harmonic minor: Ab
        {"melodic-minor", 0, 68, 67},     // Ab in C melodic minor: G
        {"phrygian", 4, 66, 65},          // F# in E phrygian: F
        {"lydian", 5, 70, 69},            // Bb in F lydian: A
        {"mixolydian", 7, 66, 65},        // F# in G mixolydian: F
        {"natural-minor", 9, 73, 72},     // C# in A minor: C
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " on " << c.key << ", note " << c.note);
        const int row = ScaleRow(c.scale);
        ASSERT_GE(row, 0);
        EXPECT_EQ((MusicalKey{c.key, row}.Lock(c.note)), c.locked);
    }
}

TEST(Scales, DiatonicChordsStackThirdsOfTheScale) {
    using Notes = std::vector<int64_t>;
    const struct {
        const char* scale;
        int key, size;
        int64_t root;
        Notes notes;
    } cases[] = {
        // C major's triads on the white keys from C4.
        {"major", 0, 3, 60, {60, 64, 67}},
        {"major", 0, 3, 62, {62, 65, 69}},
        {"major", 0, 3, 64, {64, 67, 71}},
        {"major", 0, 3, 65, {65, 69, 72}},
        {"major", 0, 3, 67, {67, 71, 74}},
        {"major", 0, 3, 69, {69, 72, 76}},
        {"major", 0, 3, 71, {71, 74, 77}},
        // Sevenths: G B D F on G, B D F A on B.
        {"major", 0, 4, 67, {67, 71, 74, 77}},
        {"major", 0, 4, 71, {71, 74, 77, 81}},
        {"major", 0, 4, 60, {60, 64, 67, 71}},
        // A key outside the scale takes the degree below it: C# gives C's chord.
        {"major", 0, 3, 61, {60, 64, 67}},
        // Other keys and scales: A minor on A and on E; E harmonic minor's fifth, B D# F#.
        {"natural-minor", 9, 3, 57, {57, 60, 64}},
        {"natural-minor", 9, 3, 64, {64, 67, 71}},
        {"harmonic-minor", 4, 3, 71, {71, 75, 78}},
        // Scales of five and six notes stack every other note of theirs.
        {"major-pentatonic", 0, 3, 60, {60, 64, 69}},
        {"whole-tone", 0, 4, 60, {60, 64, 68, 72}},
        // Without a scale, the root alone.
        {"off", 0, 3, 61, {61}},
        // Below 0 the rule holds: the triad on C of octave -1.
        {"major", 0, 3, -12, {-12, -8, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " on " << c.key << ", root " << c.root);
        EXPECT_EQ((MusicalKey{c.key, ScaleRow(c.scale)}.DiatonicChord(c.root, c.size)), c.notes);
    }
}

TEST(Scales, WordsAndKeyNamesGoBothWays) {
    for (size_t i = 0; i < kScales.size(); ++i)
        EXPECT_EQ(ScaleOfWord(kScales[i].word), static_cast<int>(i)) << kScales[i].word;
    EXPECT_FALSE(ScaleOfWord("Major"));
    EXPECT_FALSE(ScaleOfWord(""));
    for (int k = 0; k < 12; ++k) EXPECT_EQ(KeyOfName(KeyWord(k)), k) << k;
    EXPECT_EQ(KeyWord(1), "C#");
    EXPECT_EQ(KeyOfName("Bb"), std::nullopt);  // the settings keep sharps
    EXPECT_EQ(KeyWord(12), "");
    EXPECT_FALSE(KeyOfName("H"));
}

}  // namespace
}  // namespace vornic
