#pragma once
// The description of the window Mnu: the popup menu it owns, and the About window's controls
// with their places, looks and captions. Places and sizes in twips.

#include <QRgb>
#include <span>

namespace vornic::resources {

inline constexpr const char* kMnuCaption = "About";
inline constexpr int kMnuWidth = 3525;   // twips; 235 pixels
inline constexpr int kMnuHeight = 2880;  // twips; 192 pixels
inline constexpr const char* kMnuMenuCaption = "menu";
inline constexpr double kMnuFontPoints = 8.25;  // every font of the window

// The popup menu's items, in order; a caption of "-" is a separator. The first five are the
// menu's own; the player's choices follow them, some in submenus.
struct MenuItemDescription {
    const char* name;
    const char* caption;
    const char* parent = "";  // the submenu the item is in; "" for the menu itself
    bool isSubmenu = false;
};
std::span<const MenuItemDescription> MnuMenu();
// The MIDI channels' submenu holds one item a channel, "&1" to "16", named "channel1" and on.
inline constexpr int kMidiChannels = 16;
// The Keys submenu lists the key maps there are between its two separators, one item a map,
// named "keyMap:" and the map's id.
inline constexpr const char* kKeyMapItemPrefix = "keyMap:";

enum class MnuKind { PictureBox, Label, Line, CommandButton };

// A colour of the user's scheme, or a fixed one.
enum class SchemeColour { Fixed, WindowText, Shadow, Highlight };

struct MnuControlDescription {
    const char* name;
    const char* parent;  // "" for the window itself
    MnuKind kind;
    // A line runs from (left, top) to (left + width, top + height); the others are boxes.
    float left, top, width, height;
    const char* caption;  // a label's "E-Mail: " is followed by the maker's address
    const char* font;     // family, 8.25 pt; "" for the window's font
    bool bold, underline;
    SchemeColour colour;  // text colour, or a line's colour
    QRgb fixedColour;     // when colour is Fixed
    int lineWidth;        // pixels, lines only
    bool autoSize;        // a label that takes the size of its text
};
std::span<const MnuControlDescription> MnuControls();

inline constexpr const char* kMnuWindowFont = "Arial";
inline constexpr QRgb kMnuHeaderBack = 0xFFFFFFFF;  // Picture1's white header
inline constexpr const char* kContactPrefix = "E-Mail: ";

}  // namespace vornic::resources
