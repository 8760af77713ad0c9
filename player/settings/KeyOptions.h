#pragma once
// The choices of the Keys menu, stored beside the window's settings: how the letter and digit
// keys play (`Keys`: "Position" or "Letter"), whether the on-screen keys carry their labels
// (`KeyLabels`: "1" shown, "0" hidden) and their notes (`NoteNames`: "1" shown, "0", the
// default, hidden), whether a mouse press on a key strikes it softer near
// its top (`VelocityFromMouse`: "1" on, "0" off) and the key map in use (`KeyMap`: its id, the
// name of its file without ".keymap"), all under HKLM\Software\Brennow Software\Vornic\Options.

#include <string>
#include <string_view>

#include "platform/keyboard/VirtualKeys.h"
#include "platform/registry/Registry.h"
#include "player/settings/RG.h"

namespace vornic {

struct KeyOptions {
    static constexpr std::string_view kMappingValue = "Keys";
    static constexpr std::string_view kLabelsValue = "KeyLabels";
    static constexpr std::string_view kNoteNamesValue = "NoteNames";
    static constexpr std::string_view kVelocityFromMouseValue = "VelocityFromMouse";
    static constexpr std::string_view kMapValue = "KeyMap";

    keyboard::KeyMapping mapping = keyboard::KeyMapping::ByPosition;
    bool labelsShown = true;
    bool noteNamesShown = false;
    bool velocityFromMouse = false;
    std::string map;  // empty when none is stored: mode I or II, as the window's settings say
};

// The stored choices. A value that is missing, or says something else than the texts above
// (any case for "Position" and "Letter", any whole number for the labels and the velocity, 0
// for off), leaves its default: by position, labels shown, velocity from the slider alone. The
// key map is kept as it is stored.
KeyOptions ReadKeyOptions(registry::Registry& reg);

// The text a mapping is stored as: "Position" or "Letter".
std::string_view KeyMappingText(keyboard::KeyMapping mapping);

}  // namespace vornic
