#pragma once
// The two choices of the Keys menu, stored beside the window's settings: how the letter and digit
// keys play (`Keys`: "Position" or "Letter") and whether the on-screen keys carry their labels
// (`KeyLabels`: "1" shown, "0" hidden), both under HKLM\Software\Brennow Software\Vornic\Options.

#include <string_view>

#include "platform/keyboard/VirtualKeys.h"
#include "platform/registry/Registry.h"
#include "player/settings/RG.h"

namespace vornic {

struct KeyOptions {
    static constexpr std::string_view kMappingValue = "Keys";
    static constexpr std::string_view kLabelsValue = "KeyLabels";

    keyboard::KeyMapping mapping = keyboard::KeyMapping::ByPosition;
    bool labelsShown = true;
};

// The stored choices. A value that is missing, or says something else than the texts above
// (any case for "Position" and "Letter", any whole number for the labels, 0 hiding them),
// leaves its default: by position, labels shown.
KeyOptions ReadKeyOptions(registry::Registry& reg);

// The text a mapping is stored as: "Position" or "Letter".
std::string_view KeyMappingText(keyboard::KeyMapping mapping);

}  // namespace vornic
