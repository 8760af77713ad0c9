/*
 * Holds the fixed layout of the main window as constant tables and finds the on-screen key under a
 * point. The key geometry is built in a chain: the left edges and the black and white pattern make
 * the indicators, the indicators make the key areas, and KeyAt searches those areas. Moving an
 * indicator sideways therefore also moves the area that answers for its key, and the edges of the
 * white keys beside it. The chain is worked out at compile time, so each table must be defined
 * before the one that reads it. Callers get read-only spans over static data, which stay valid
 * while the program runs.
 */
#include "player/resources/PLDescription.h"

#include <array>

namespace vornic::resources {
namespace {

using enum ControlKind;
using enum TextAlign;
using enum BuiltIn;

// clang-format off
constexpr ControlDescription kControls[] = {
    // name       idx  kind        left  top  width height tooltip                      caption              align  shown  picture
    {"Image10",   -1, Image,       825,   60, 1920, 270, "Menu",                      "",                  Left,   true,  None},
    {"Image8",     0, Image,      4395,   90,  450, 165, "Mode I - Space",            "",                  Left,   true,  None},
    {"Image8",     1, Image,      4860,   90,  450, 165, "Mode II - Space",           "",                  Left,   true,  None},
    {"Image7",    -1, Image,      5520,  105,  315, 135, "Minimize",                  "",                  Left,   true,  None},
    {"Image1",    -1, Image,      5865,  105,  315, 135, "Close",                     "",                  Left,   true,  None},
    {"Label1",    -1, Label,       945,  480, 2775, 165, "",                          "Acoustic Piano 1",  Left,   true,  None},
    {"Image2",    -1, Image,      3765,  480,  300, 165, "Select Instrument",         "",                  Left,   true,  Roll},
    {"Label2",    -1, Label,      4215,  480, 1635, 165, "",                          "note",              Center, true,  None},
    {"Image3",    -1, Image,      5865,  480,  300, 165, "Select Chord - Left/Right", "",                  Left,   true,  Roll},
    {"mVOL",      -1, SliderHost,  885,  750, 1140, 270, "Volume",                    "",                  Left,   true,  None},
    {"Sus",       -1, SliderHost, 2760,  750, 1140, 270, "Sustain",                   "",                  Left,   true,  None},
    {"Image9",    -1, Image,      4665,  795,  450, 165, "Panic STOP - Esc",          "",                  Left,   true,  None},
    {"Label3",    -1, Label,      5250,  795,  285, 165, "",                          "0",                 Center, true,  None},
    {"Image5",    -1, Image,      5565,  795,  300, 165, "Pitch Down - PgDown",       "",                  Left,   true,  Roll},
    {"Image6",    -1, Image,      5865,  795,  300, 165, "Pitch Up - PgUp",           "",                  Left,   true,  RollUp},
    {"Image4",     0, Image,      1020, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Image4",     1, Image,      1395, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Image4",     2, Image,      1770, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Image4",     3, Image,      2145, 1140,  300, 165, "Octave",                    "",                  Left,   true,  OctaveHome},
    {"Image4",     4, Image,      2520, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Image4",     5, Image,      2895, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Image4",     6, Image,      3270, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Image4",     7, Image,      3645, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Image4",     8, Image,      4020, 1140,  300, 165, "Octave",                    "",                  Left,   true,  Octave},
    {"Label4",    -1, Label,      4440, 1140, 1530, 165, "MIDI device",               "MIDI device",       Center, true,  None},
    {"Picture1",  -1, PictureBox, 2085, 1575,  900, 135, "",                          "",                  Left,   true,  None},
    // The lists lie outside the face here; every activation moves them to their places.
    {"List1",     -1, ListBox,    6660,   90, 3180, 750, "",                          "",                  Left,   false, None},
    {"List2",     -1, ListBox,    6645,  915, 1965, 750, "",                          "",                  Left,   false, None},
};

// Rows pair with kControls by name and index, so a control renamed there must be renamed here too.
// The nine elements of Image4 share one row through kEveryElement, which is -2 and so cannot be
// mistaken for an element number or for the -1 of a single control. Titles are separate from the
// tooltips and may differ: mVOL has the tooltip "Volume" but the title "Velocity".
constexpr AccessibleDescription kAccessibleNames[] = {
    // name       idx           as                     title                help
    {"Image10",   -1,           Speaks::MenuButton,    "Menu",              "Always on Top, the web page, About, and the player's choices"},
    {"Image8",     0,           Speaks::Choice,        "Mode I",            "Plays on the home row and the row above it; Space switches the mode"},
    {"Image8",     1,           Speaks::Choice,        "Mode II",           "Plays on the four rows of letters and digits; Space switches the mode"},
    {"Image7",    -1,           Speaks::Button,        "Minimize",          ""},
    {"Image1",    -1,           Speaks::Button,        "Close",             "Saves the settings and ends Vornic"},
    {"Label1",    -1,           Speaks::Display,       "Instrument",        "Up and Down step the instrument"},
    {"Image2",    -1,           Speaks::MenuButton,    "Select Instrument", "Opens the list of instruments"},
    {"Label2",    -1,           Speaks::Display,       "Chord",             "Left and Right step the chord type"},
    {"Image3",    -1,           Speaks::MenuButton,    "Select Chord",      "Opens the list of chord types"},
    {"mVOL",      -1,           Speaks::Slider,        "Velocity",          "How hard the keys strike the notes, 0 to 127"},
    {"Sus",       -1,           Speaks::Slider,        "Release",           "How long a released key rings on, 0 to 2500 milliseconds"},
    {"Image9",    -1,           Speaks::Button,        "Panic",             "Stops every note; Esc"},
    {"Label3",    -1,           Speaks::Display,       "Transposition",     "Semitones added to every note"},
    {"Image5",    -1,           Speaks::Button,        "Transpose Down",    "One semitone down; Page Down"},
    {"Image6",    -1,           Speaks::Button,        "Transpose Up",      "One semitone up; Page Up"},
    {"Image4",    kEveryElement, Speaks::Choice,       "Octave",            "The digits 1 to 9 in mode I, F2 to F10 in mode II"},
    {"Label4",    -1,           Speaks::ButtonDisplay, "MIDI output",       "Opens the list of outputs"},
    {"Picture1",  -1,           Speaks::Canvas,        "Keys",              "Type here to play; the letter keys play the notes"},
    {"List1",     -1,           Speaks::List,          "Instruments",       ""},
    {"List2",     -1,           Speaks::List,          "Chord types",       ""},
};

// Left edges in twips, one a semitone from the lowest C. These are not centres: a black indicator
// is 60 wide and a white one 165, so the steps look uneven although the white keys lie about 300
// apart. The list must keep 30 entries, as missing ones would silently become 0.
constexpr int kIndicatorLeft[30] = {
    2280, 2475, 2565, 2760, 2880, 3180, 3375, 3480, 3675, 3780,
    3975, 4080, 4380, 4575, 4680, 4875, 4980, 5280, 5475, 5580,
    5775, 5880, 6075, 6180, 6480, 6690, 6780, 6975, 7080, 7380,
};
// clang-format on

// A held key lights up: filled bright on a white key and on a black one alike, at more than
// three times the brightness of the key's art around it (a thin outline alone was easy to miss).
constexpr QRgb kIndicatorLit = 0xFFD6FAFF;  // RGB(214,250,255)
constexpr QRgb kIndicatorRim = 0xFF46BEE4;  // RGB(70,190,228)

// Index 0 is a C, so the remainders 1, 3, 6, 8 and 10 are the sharps. Index 13 leaves 1 and is
// black; index 29, the top key, leaves 5 and is white. There is no range check: a negative index
// leaves zero or a negative remainder and counts as white.
constexpr bool BlackKey(int index) {
    const int inOctave = index % 12;
    return inOctave == 1 || inOctave == 3 || inOctave == 6 || inOctave == 8 || inOctave == 10;
}

constexpr std::array<IndicatorDescription, 30> MakeIndicators() {
    std::array<IndicatorDescription, 30> out{};
    for (int i = 0; i < 30; ++i) {
        // A black key's indicator runs down the key, a white key's sits below the black keys.
        const bool black = BlackKey(i);
        // The values go in by position, in the order of the struct's fields. Left, top, width and
        // height are all ints, so swapping two of them would still compile.
        out[static_cast<size_t>(i)] = {i,
                                       black,
                                       kIndicatorLeft[i],
                                       black ? 2100 : 2955,
                                       black ? 60 : 165,
                                       black ? 705 : 405,
                                       kIndicatorRim,
                                       true,
                                       kIndicatorLit};
    }
    return out;
}

constexpr std::array<IndicatorDescription, 30> kIndicators = MakeIndicators();

// White areas span the whole bed, 1410 twips high. The white indicators, from 2955 to 3360, lie
// inside it.
constexpr float kKeyBedTop = 1995;  // twips
constexpr float kKeyBedBottom = 3405;
// The outermost keys have a white neighbour on one side only, so their free edge cannot be a
// midpoint. 150 is half the usual 300 between white centres.
constexpr float kOuterKeyHalf = 150;  // the lowest and highest keys beyond their centres
constexpr float kBlackKeyHalf = 90;
// Black areas end at 2100 + 705 + 75 = 2880, above the white indicators that start at 2955.
constexpr float kBlackKeyBelow = 75;  // how far a black key reaches below its indicator

// The division is in float because the white width is odd: index 0 has its centre at 2280 + 82.5 =
// 2362.5.
constexpr float CentreOf(const IndicatorDescription& d) {
    return d.left + d.width / 2.0f;
}

// Example for index 2: its centre is 2647.5 and its white neighbours, 0 and 4, have theirs at
// 2362.5 and 2962.5. The area runs from 2505 to 2805, and index 0 ends at the same 2505, so
// neighbours meet without a gap or an overlap.
constexpr std::array<KeyArea, 30> MakeKeyAreas() {
    std::array<KeyArea, 30> out{};
    for (size_t i = 0; i < kIndicators.size(); ++i) {
        const IndicatorDescription& d = kIndicators[i];
        const float centre = CentreOf(d);
        if (d.blackKey) {
            out[i] = {d.index,
                      true,
                      centre - kBlackKeyHalf,
                      kKeyBedTop,
                      2 * kBlackKeyHalf,
                      d.top + d.height + kBlackKeyBelow - kKeyBedTop};
            continue;
        }
        // The white neighbours, skipping the black keys between.
        size_t before = i, after = i;
        // The step is taken inside the condition, so the body stays empty. The walk stops at the
        // nearest white key or at the end of the table; from index 5 it stops at once on 4, as no
        // black key lies between them.
        while (before > 0 && kIndicators[--before].blackKey) {
        }
        while (after + 1 < kIndicators.size() && kIndicators[++after].blackKey) {
        }
        // An end key never moves from i. The second test covers a walk that runs out on a black
        // key, which would happen if the keyboard began or ended with one; here both ends are
        // white.
        const bool first = before == i || kIndicators[before].blackKey;
        const bool last = after == i || kIndicators[after].blackKey;
        const float left =
            first ? centre - kOuterKeyHalf : (CentreOf(kIndicators[before]) + centre) / 2;
        const float right =
            last ? centre + kOuterKeyHalf : (centre + CentreOf(kIndicators[after])) / 2;
        out[i] = {d.index, false, left, kKeyBedTop, right - left, kKeyBedBottom - kKeyBedTop};
    }
    return out;
}

constexpr std::array<KeyArea, 30> kKeyAreas = MakeKeyAreas();

// The left and top edges belong to the area, the right and bottom ones do not. A point on the
// border of two white keys thus falls to the right-hand key alone.
constexpr bool Contains(const KeyArea& a, float x, float y) {
    return x >= a.left && x < a.left + a.width && y >= a.top && y < a.top + a.height;
}

}  // namespace

std::span<const ControlDescription> PLControls() {
    return kControls;
}
std::span<const AccessibleDescription> PLAccessibleNames() {
    return kAccessibleNames;
}
// Gives code outside this file the same pattern the tables are built from.
bool IsBlackKey(int index) {
    return BlackKey(index);
}
std::span<const IndicatorDescription> PLIndicators() {
    return kIndicators;
}
std::span<const KeyArea> PLKeyAreas() {
    return kKeyAreas;
}
// Black areas overlap the white ones, so the whole table is searched for black keys before a white
// one may answer. At x 2505, y 2000 gives the black key 1, while y 2900 is below its end at 2880
// and gives the white key 2.
int KeyAt(float x, float y) {
    for (bool black : {true, false})
        for (const KeyArea& a : kKeyAreas)
            if (a.blackKey == black && Contains(a, x, y)) return a.index;
    // Reached above or below the key bed and beyond its outer keys, so callers must check for -1
    // before using the result as an index.
    return -1;
}

}  // namespace vornic::resources
