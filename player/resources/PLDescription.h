#pragma once
// The description of the main window PL: its size, every control with its place, size, look,
// tooltip and caption, and the thirty key indicators SD. Places and sizes in twips.

#include <QColor>
#include <span>

namespace vornic::resources {

inline constexpr int kPLWidth = 8625;   // twips; 575 pixels
inline constexpr int kPLHeight = 3510;  // twips; 234 pixels
inline constexpr const char* kPLCaption = "Vornic";
inline constexpr QRgb kPLBackColor = 0xFF808080;    // RGB(128,128,128)
inline constexpr QRgb kLabelColor = 0xFF404040;     // RGB(64,64,64)
inline constexpr QRgb kListBackColor = 0xFF68A0D2;  // RGB(104,160,210)
inline constexpr QRgb kKeyColour = 0xFFFF00FF;      // RGB(255,0,255): cut out of the window
inline constexpr const char* kFontFamily = "Arial";
inline constexpr double kFontPoints = 6.75;

enum class ControlKind { Image, Label, ListBox, PictureBox, SliderHost };
enum class TextAlign { Left, Center };
// The picture a control carries in the description itself.
enum class BuiltIn { None, Roll, RollUp, Octave, OctaveHome };

struct ControlDescription {
    const char* name;
    int index;  // element of a control array, or -1
    ControlKind kind;
    int left, top, width, height;
    const char* tooltip;
    const char* caption;
    TextAlign align;
    bool visible;
    BuiltIn picture;
};

std::span<const ControlDescription> PLControls();

// How a screen reader knows each control: as what, by which name, and what it does.
enum class Speaks {
    Button,         // a push button
    MenuButton,     // a button that opens a menu or a list
    Choice,         // one of a set: a radio button, checked while chosen
    Display,        // a text that shows a setting: said as "Title: text"
    ButtonDisplay,  // a display that opens a list when clicked
    Slider,         // the place of a slider control: named for the slider inside it
    Canvas,         // the box that holds the keyboard focus
    List,           // a list of entries to choose from
};
// The elements of a control array, each named by the title and its number (from 1).
inline constexpr int kEveryElement = -2;
struct AccessibleDescription {
    const char* name;
    int index;  // element of a control array, -1 outside one, or kEveryElement
    Speaks as;
    const char* title;
    const char* help;  // said after the name: what it does, and its key
};
std::span<const AccessibleDescription> PLAccessibleNames();

// The key indicators: index i is the note i semitones above the keyboard's lowest C.
struct IndicatorDescription {
    int index;
    bool blackKey;
    int left, top, width, height;
    QRgb border;
    bool filled;
    QRgb fill;
};

bool IsBlackKey(int index);
std::span<const IndicatorDescription> PLIndicators();

// Where the keys of the on-screen keyboard lie in the background picture, by the indicators:
// a white key is centred on its indicator and meets its white neighbours halfway between their
// centres, over the whole height of the key bed; a black key lies over them, centred on its
// indicator, from the bed's top to just below the indicator.
struct KeyArea {
    int index;
    bool blackKey;
    float left, top, width, height;
};
std::span<const KeyArea> PLKeyAreas();
// The key under a point of the window (twips), the black keys looked at first; -1 for none.
int KeyAt(float x, float y);

}  // namespace vornic::resources
