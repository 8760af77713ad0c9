#pragma once
// The two keyboard layouts as data: which key code plays which key index, and which keys step
// the sound controls instead. Mode I plays sixteen keys on the home row and the row above it;
// mode II twenty-nine on the four rows of letters and digits. The letter rows assume a QWERTZ
// keyboard (Z in the upper row); on others the same letters play wherever they sit.

#include <cstdint>
#include <optional>
#include <span>

namespace vornic {

struct NoteKey {
    int16_t keyCode;
    int16_t index;  // semitones above the layout's lowest key
};

// What a control key does; the key maps name the same controls (KeyMap.h).
enum class ControlAction : uint8_t {
    PreviousInstrument,  // Up
    NextInstrument,      // Down
    PreviousChord,       // Left
    NextChord,           // Right
    PitchUp,             // Page Up: the pitch-up button
    PitchDown,           // Page Down: the pitch-down button
    Octave,              // an octave button, by its index
    SwitchLayout,        // Space: the mode that is not selected now
    ModeI,               // the mode buttons
    ModeII,
    Panic,         // Esc
    SustainPedal,  // either Shift: down while held
    // The expression controls, in the order of ExpressionControl; Home, End, Insert, Delete,
    // F11, F12, Caps Lock, F1, Tab, Backspace and Enter run them where the map gives those keys
    // nothing else.
    BendUp,  // down while held, as the wheel springs back
    BendDown,
    ModulationUp,  // a step; held, it repeats
    ModulationDown,
    VelocityDown,  // a step of the velocity slider; held, it repeats
    VelocityUp,
    PedalLatch,  // the sustain pedal stays down until pressed again
    Help,        // the sheet of the keys of the map in use
    // Tab, Backspace and Enter, likewise.
    Arpeggiator,  // on / off
    ArpLatch,     // the arpeggiator's latch on / off
    TapTempo,     // one tap of the tempo
    // The other pedals and any controller, held with their keys; sounds chosen from a key.
    SostenutoPedal,    // controller 66: down while held
    SoftPedal,         // controller 67: down while held
    Controller,        // controller N set to V while held, back to 0 when let go
    ControllerToggle,  // controller N between 127 and 0, a press each
    Program,           // the instrument list's program N
    Bank,              // the bank N, the instrument in use from it
};

struct ControlKey {
    int16_t keyCode;
    ControlAction action;
    int16_t octaveIndex = 0;  // the button index, for ControlAction::Octave
};

struct KeyLayout {
    std::span<const NoteKey> noteKeys;
    std::span<const ControlKey> controlKeys;
};

extern const KeyLayout kModeI;
extern const KeyLayout kModeII;
inline constexpr int kModeIKeyCount = 16;
inline constexpr int kModeIIKeyCount = 29;

// The key index of a note key, matched in table order; nothing for a key that plays no note.
std::optional<int16_t> NoteIndexOf(const KeyLayout& layout, int16_t keyCode);
// The control key of this code, or nullptr.
const ControlKey* ControlKeyOf(const KeyLayout& layout, int16_t keyCode);
// The key code that plays this key index; nothing outside the layout.
std::optional<int16_t> KeyCodeOf(const KeyLayout& layout, int16_t index);

}  // namespace vornic
