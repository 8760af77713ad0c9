#pragma once
// Key maps: which computer key plays what. A map gives each key, named by its place (the XKB key
// names of platform/keypositions/KeyPositions.h), one of:
//   key N          on-screen key N (0 is the lowest C): the octave buttons, the transposition
//                  and the chord type apply, as they do to the keys of mode I and II;
//   note N         MIDI note N (0-127, or a name such as C4 = 60, F#3, Bb2), as it stands;
//   chord N N ...  those MIDI notes together (up to ten), as they stand;
//   a control      one of the panel's controls (the table below), e.g. "octave 3" or "panic";
//   nothing        nothing at all, not even the control the key runs when no map names it
//                  (Home's bend, Caps Lock's latch, F1's sheet ...).
//
// A map is written by hand as a plain table, one key a line:
//
//   # comments run from # to the end of the line
//   name  Piano, two rows
//   AB01  key 0        # the first key of the lower row plays C
//   AC02  key 1
//   FK02  octave 1
//   ESC   panic
//
// Reading a map never fails as a whole: a line that cannot be used (a syntax error, an unknown
// key name, a note outside 0-127, a key given twice) is reported with its line number and
// skipped, and the rest of the map plays. No Qt here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/keylayouts/KeyLayouts.h"

namespace vornic {

// What a key of a map does.
struct KeyAction {
    enum class Kind : uint8_t { Key, Note, Chord, Control, Nothing };
    Kind kind = Kind::Key;
    int16_t index = 0;           // Key: the on-screen key index
    std::vector<uint8_t> notes;  // Note and Chord: the MIDI notes
    ControlAction control = ControlAction::Panic;
    // Control: what its numbers say (ControlName::numbers): the octave button index 0-8, a
    // controller or a program 0-127, a bank 0-16383; `value` the second number (a controller's
    // value).
    int16_t argument = 0;
    int16_t value = 0;

    bool PlaysNotes() const { return kind != Kind::Control && kind != Kind::Nothing; }
    bool operator==(const KeyAction&) const = default;

    static KeyAction OnScreenKey(int16_t index);
    static KeyAction Control(ControlAction control, int16_t argument = 0, int16_t value = 0);
    static KeyAction Nothing();
};

struct KeyMapEntry {
    int16_t keyCode = 0;
    KeyAction action;
    int line = 0;  // where the file gives it; 0 when the map was not read from a file

    bool operator==(const KeyMapEntry& other) const {
        return keyCode == other.keyCode && action == other.action;
    }
};

struct KeyMap {
    std::string id;    // the file's name without ".keymap"; empty for a map of no file
    std::string name;  // as the map names itself; the id when it does not
    std::vector<KeyMapEntry> entries;  // in the file's order, one per key

    const KeyMapEntry* Find(int16_t keyCode) const;
    // The first key, in the map's order, that plays on-screen key `index`.
    std::optional<int16_t> KeyCodeOfIndex(int index) const;
    // Gives `keyCode` that action (in place of the one it has, or added at the end); nothing
    // takes it out.
    void Set(int16_t keyCode, std::optional<KeyAction> action);
};

// The numbers a control is written with after its word: none, one (an octave button, a program,
// a bank, a controller) or two (a controller and its value), each in its range as written.
struct ControlNumbers {
    int count = 0;
    int low = 0, high = 0;              // the first, as written
    int secondLow = 0, secondHigh = 0;  // the second
    int writtenFrom = 0;                // the first as written, less what is kept (octaves: 1)
    std::string_view what;              // how a fault names them: "an octave button, 1 to 9"
};

// The controls a map can give a key: one row each, as files write them and the editor names
// them. A control that takes numbers is followed by them (the octave buttons 1-9, from the
// left; "cc 91 100").
struct ControlName {
    ControlAction action;
    std::string_view word;
    std::string_view caption;
    ControlNumbers numbers = {};

    bool TakesOctave() const { return action == ControlAction::Octave; }
};
std::span<const ControlName> ControlNames();
const ControlName* ControlNameOf(ControlAction action);
// The numbers of a control's action as a file writes them, each after a blank (" 3", " 91 100");
// empty for a control that takes none.
std::string ControlNumbersText(const ControlName& control, const KeyAction& action);

// A line of a map that could not be used, and why.
struct KeyMapFault {
    int line;
    std::string what;
};

struct KeyMapReading {
    KeyMap map;
    std::vector<KeyMapFault> faults;
};

// Reads the text of a map file; every line that cannot be used is one fault, and skipped.
KeyMapReading ReadKeyMap(std::string_view text);

// What a key's action is written as: "key 5", "note 60", "chord 60 64 67", "octave 3", "panic",
// "nothing".
std::string ActionText(const KeyAction& action);
// Text from a map file or a file name as a message or the menu shows it: bytes that draw
// nothing (NUL, a line end, other control characters) written as \xNN. Tabs too, unless
// `tabsAsBlanks`.
std::string Printable(std::string_view text, bool tabsAsBlanks = false);
// A map's name as the menu shows it: printable, at most this many characters.
inline constexpr size_t kLongestMapName = 60;
// A MIDI note by name ("C4" 60, "F#3" 54, "Bb2" 46) or number; nothing for anything else.
std::optional<int> NoteOfName(std::string_view word);

// The text of `map` as a file. With `original` (the text the map was read from), every line of
// it stays as it was (comments, blank lines, lines that were skipped, its line ends) except the
// lines of keys whose action changed, whose action is written anew (the line keeps its
// indentation, its key name as written and its comment), and those of keys the map no longer
// has, which go; a key changed or gone keeps no other line that names it (a second line of a
// key given twice would play once the first was gone). Keys new to the map are added at the end.
// A map that changed nothing gives `original` back unchanged.
std::string WriteKeyMap(const KeyMap& map, std::string_view original = {});

// Mode I and mode II from the tables the program carries, controls included: what plays when
// their files cannot be read.
KeyMap BuiltInModeMap(bool modeII);

// The ids of the two maps the mode buttons choose.
inline constexpr std::string_view kModeIMapId = "mode-i";
inline constexpr std::string_view kModeIIMapId = "mode-ii";

}  // namespace vornic
