#pragma once
// Keys and scales to play in. With a scale chosen, the chord engine plays nothing outside it: a
// note outside the scale plays the scale note nearest below it (a chord note by note), and the
// diatonic chord types build on each key the chord the scale has at that degree. No Qt here.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vornic {

struct Scale {
    std::string_view name;        // as the menu shows it
    std::string_view word;        // as the settings keep it
    int size;                     // notes in an octave; 0 for no scale
    std::array<int8_t, 7> steps;  // semitones above the key note, lowest first
};

// Indexed by the scale setting; row 0 is no scale at all.
// clang-format off
inline constexpr std::array<Scale, 13> kScales = {{
    {"Off",              "off",              0, {}},
    {"Major",            "major",            7, {0, 2, 4, 5, 7, 9, 11}},
    {"Natural Minor",    "natural-minor",    7, {0, 2, 3, 5, 7, 8, 10}},
    {"Harmonic Minor",   "harmonic-minor",   7, {0, 2, 3, 5, 7, 8, 11}},
    {"Melodic Minor",    "melodic-minor",    7, {0, 2, 3, 5, 7, 9, 11}},
    {"Dorian",           "dorian",           7, {0, 2, 3, 5, 7, 9, 10}},
    {"Phrygian",         "phrygian",         7, {0, 1, 3, 5, 7, 8, 10}},
    {"Lydian",           "lydian",           7, {0, 2, 4, 6, 7, 9, 11}},
    {"Mixolydian",       "mixolydian",       7, {0, 2, 4, 5, 7, 9, 10}},
    {"Major Pentatonic", "major-pentatonic", 5, {0, 2, 4, 7, 9}},
    {"Minor Pentatonic", "minor-pentatonic", 5, {0, 3, 5, 7, 10}},
    {"Blues",            "blues",            6, {0, 3, 5, 6, 7, 10}},
    {"Whole Tone",       "whole-tone",       6, {0, 2, 4, 6, 8, 10}},
}};
// clang-format on

// The twelve keys, C first, as the menu shows them; the settings keep the first name of each.
inline constexpr std::array<std::string_view, 12> kKeyNames = {
    "C", "C# / Db", "D", "D# / Eb", "E", "F", "F# / Gb", "G", "G# / Ab", "A", "A# / Bb", "B"};

// A key (0 C … 11 B) and a scale (a row of kScales, 0 for none).
struct MusicalKey {
    int key = 0;
    int scale = 0;

    bool HasScale() const { return scale > 0 && scale < static_cast<int>(kScales.size()); }
    // Whether `note` is a note of the scale; every note is without one.
    bool Contains(int64_t note) const;
    // `note` itself when it is in the scale (or there is none), else the scale note nearest
    // below it.
    int64_t Lock(int64_t note) const;
    // The chord the scale has on the degree of `root` (locked first): `size` notes, each the
    // scale's next but one above the last, so thirds of the scale. Without a scale, the root
    // alone.
    std::vector<int64_t> DiatonicChord(int64_t root, int size) const;

    bool operator==(const MusicalKey&) const = default;
};

// The row of a scale by its settings word; nothing for an unknown word.
std::optional<int> ScaleOfWord(std::string_view word);
// The key by the first part of its name ("C", "F#"); nothing for anything else.
std::optional<int> KeyOfName(std::string_view name);
// The first part of a key's name ("C#"), as the settings keep it.
std::string_view KeyWord(int key);

}  // namespace vornic
