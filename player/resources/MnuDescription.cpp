#include "player/resources/MnuDescription.h"

namespace vornic::resources {
namespace {

using enum MnuKind;
using enum SchemeColour;

// clang-format off
constexpr MenuItemDescription kMenu[] = {
    {"m_ontop",          "Alw&ays on Top"},
    {"fghdf",            "-"},
    {"m_web",            "&Brennow Web Site..."},
    {"fasfasf",          "-"},
    {"m_about",          "About Vornic..."},
    {"choicesSeparator", "-"},
    {"outputMenu",       "MIDI &Output",            "",         true},  // a device an item
    {"inputMenu",        "MIDI &Input",             "",         true},  // None, then the inputs
    {"soundFontItem",    "&SoundFont..."},
    {"recordItem",       "&Record to MIDI File..."},
    {"channelMenu",      "MIDI &Channel",           "",         true},
    {"keysMenu",         "&Keys",                   "",         true},
    {"byPositionItem",   "By &Position",            "keysMenu"},
    {"byLetterItem",     "By &Letter",              "keysMenu"},
    {"velocityFromMouseItem", "&Velocity From Mouse Position", "keysMenu"},
    {"keyMapsSeparator", "-",                       "keysMenu"},  // the key maps follow it
    {"editSeparator",    "-",                       "keysMenu"},
    {"editKeyMapItem",   "&Edit Key Map...",        "keysMenu"},
    {"keyLabelsItem",    "Show Key &Labels"},
    {"noteNamesItem",    "Show Note Na&mes"},
    {"playingSeparator", "-"},
    {"strumMenu",        "S&trum",                  "",         true},  // filled by the choice
    {"arpMenu",          "Ar&peggiator",            "",         true},
    {"keyMenu",          "Ke&y",                    "",         true},
    {"scaleMenu",        "Scal&e",                  "",         true},
    {"soundsSeparator",  "-"},
    {"soundsItem",       "So&unds..."},
    {"controllersItem",  "Co&ntrollers..."},
};
// clang-format on

// Each shadow line with a highlight line one pixel lower draws an etched separator; the lines
// reach past the window's edges and are clipped there.
// clang-format off
constexpr MnuControlDescription kControls[] = {
    // name       parent      kind           left   top  width height caption              font            bold   under  colour      fixed       line auto
    {"Picture1", "",         PictureBox,       0,     0, 3525,  870, "",                  "MS Sans Serif", false, false, WindowText, 0,          0, false},
    {"Label1",   "Picture1", Label,          135,   105, 1560,  180, "Vornic 1.1",        "Arial",         true,  false, Fixed,      0xFF000000, 0, false},
    {"Line2",    "",         Line,          -240,   870, 5160,    0, "",                  "",              false, false, Shadow,     0,          1, false},
    {"Line1",    "",         Line,          -510,   870, 4830,   15, "",                  "",              false, false, Highlight,  0,          2, false},
    {"Label8",   "",         Label,          105,   975, 1260,  210, "Version: 1.1 Beta", "",              false, false, WindowText, 0,          0, true},
    {"Label3",   "",         Label,          105,  2055, 1800,  210, kContactPrefix,      "Arial",         false, true,  Fixed,      0xFF0000C0, 0, true},
    {"Line3",    "",         Line,          -165,  2385, 5630,    0, "",                  "",              false, false, Shadow,     0,          1, false},
    {"Line4",    "",         Line,          -180,  2400, 5630,    0, "",                  "",              false, false, Highlight,  0,          2, false},
    {"Command1", "",         CommandButton, 2130,  2475, 1350,  360, "&OK",               "MS Sans Serif", false, false, WindowText, 0,          0, false},
};
// clang-format on

}  // namespace

std::span<const MenuItemDescription> MnuMenu() {
    return kMenu;
}

std::span<const MnuControlDescription> MnuControls() {
    return kControls;
}

}  // namespace vornic::resources
