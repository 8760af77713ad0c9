#include "player/keylayouts/KeyLayouts.h"

#include <array>

namespace vornic {

namespace {

constexpr std::array<NoteKey, kModeIKeyCount> kModeINotes{{
    {65, 0},   // A  C
    {87, 1},   // W  C#
    {83, 2},   // S  D
    {69, 3},   // E  D#
    {68, 4},   // D  E
    {70, 5},   // F  F
    {84, 6},   // T  F#
    {71, 7},   // G  G
    {90, 8},   // Z  G#
    {72, 9},   // H  A
    {85, 10},  // U  A#
    {74, 11},  // J  B
    {75, 12},  // K  C
    {79, 13},  // O  C#
    {76, 14},  // L  D
    {80, 15},  // P  D#
}};

// The lower letter row with the home row as its black keys, then the upper letter row with the
// digit row as its black keys.
constexpr std::array<NoteKey, kModeIIKeyCount> kModeIINotes{{
    {89, 0},   // Y  C
    {83, 1},   // S  C#
    {88, 2},   // X  D
    {68, 3},   // D  D#
    {67, 4},   // C  E
    {86, 5},   // V  F
    {71, 6},   // G  F#
    {66, 7},   // B  G
    {72, 8},   // H  G#
    {78, 9},   // N  A
    {74, 10},  // J  A#
    {77, 11},  // M  B
    {81, 12},  // Q  C
    {50, 13},  // 2  C#
    {87, 14},  // W  D
    {51, 15},  // 3  D#
    {69, 16},  // E  E
    {82, 17},  // R  F
    {53, 18},  // 5  F#
    {84, 19},  // T  G
    {54, 20},  // 6  G#
    {90, 21},  // Z  A
    {55, 22},  // 7  A#
    {85, 23},  // U  B
    {73, 24},  // I  C
    {57, 25},  // 9  C#
    {79, 26},  // O  D
    {48, 27},  // 0  D#
    {80, 28},  // P  E
}};

using A = ControlAction;

// Both layouts share the arrows and the page keys; the octave buttons sit on the digits 1-9 in
// mode I and on F2-F10 in mode II, where the digits play notes.
constexpr std::array<ControlKey, 15> kModeIControls{{
    {38, A::PreviousInstrument},
    {40, A::NextInstrument},
    {37, A::PreviousChord},
    {39, A::NextChord},
    {33, A::PitchUp},
    {34, A::PitchDown},
    {49, A::Octave, 0},
    {50, A::Octave, 1},
    {51, A::Octave, 2},
    {52, A::Octave, 3},
    {53, A::Octave, 4},
    {54, A::Octave, 5},
    {55, A::Octave, 6},
    {56, A::Octave, 7},
    {57, A::Octave, 8},
}};

constexpr std::array<ControlKey, 15> kModeIIControls{{
    {38, A::PreviousInstrument},
    {40, A::NextInstrument},
    {37, A::PreviousChord},
    {39, A::NextChord},
    {33, A::PitchUp},
    {34, A::PitchDown},
    {113, A::Octave, 0},
    {114, A::Octave, 1},
    {115, A::Octave, 2},
    {116, A::Octave, 3},
    {117, A::Octave, 4},
    {118, A::Octave, 5},
    {119, A::Octave, 6},
    {120, A::Octave, 7},
    {121, A::Octave, 8},
}};

}  // namespace

const KeyLayout kModeI{kModeINotes, kModeIControls};
const KeyLayout kModeII{kModeIINotes, kModeIIControls};

std::optional<int16_t> NoteIndexOf(const KeyLayout& layout, int16_t keyCode) {
    for (const NoteKey& key : layout.noteKeys)
        if (key.keyCode == keyCode) return key.index;
    return std::nullopt;
}

const ControlKey* ControlKeyOf(const KeyLayout& layout, int16_t keyCode) {
    for (const ControlKey& key : layout.controlKeys)
        if (key.keyCode == keyCode) return &key;
    return nullptr;
}

std::optional<int16_t> KeyCodeOf(const KeyLayout& layout, int16_t index) {
    for (const NoteKey& key : layout.noteKeys)
        if (key.index == index) return key.keyCode;
    return std::nullopt;
}

}  // namespace vornic
