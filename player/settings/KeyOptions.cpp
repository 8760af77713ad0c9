/*
 * Turns the stored texts of the Keys menu into a KeyOptions, and a mapping back into its text.
 * ReadKeyOptions starts from the struct's defaults and replaces a field only when its own value
 * can be used, so one bad value leaves the others alone. Both directions go through kMappingTexts,
 * which keeps the text written and the text recognised the same.
 */
#include "player/settings/KeyOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "player/settings/RG.h"

namespace vornic {

namespace {

using keyboard::KeyMapping;

constexpr std::array<std::pair<KeyMapping, std::string_view>, 2> kMappingTexts{{
    {KeyMapping::ByPosition, "Position"},
    {KeyMapping::ByLetter, "Letter"},
}};

// The characters are taken as unsigned char because std::tolower is undefined for negative values.
// Texts of different lengths are unequal, so "Letter " with its space does not match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

Variant ReadOption(registry::Registry& reg, std::string_view name) {
    return ReadRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name);
}

}  // namespace

KeyOptions ReadKeyOptions(registry::Registry& reg) {
    KeyOptions options;
    if (const auto text = ReadOption(reg, KeyOptions::kMappingValue).ToText()) {
        for (const auto& [mapping, name] : kMappingTexts)
            if (SameIgnoringCase(text.value, name)) options.mapping = mapping;
    }
    const Variant labels = ReadOption(reg, KeyOptions::kLabelsValue);
    // Emptiness is tested apart from the conversion, so a missing value keeps the default whatever
    // an empty Variant converts to.
    if (!labels.IsEmpty()) {
        if (const auto shown = labels.ToInt16()) options.labelsShown = shown.value != 0;
    }
    const Variant names = ReadOption(reg, KeyOptions::kNoteNamesValue);
    if (!names.IsEmpty()) {
        if (const auto shown = names.ToInt16()) options.noteNamesShown = shown.value != 0;
    }
    const Variant velocity = ReadOption(reg, KeyOptions::kVelocityFromMouseValue);
    if (!velocity.IsEmpty()) {
        if (const auto on = velocity.ToInt16()) options.velocityFromMouse = on.value != 0;
    }
    if (const auto map = ReadOption(reg, KeyOptions::kMapValue).ToText()) options.map = map.value;
    return options;
}

std::string_view KeyMappingText(KeyMapping mapping) {
    for (const auto& [m, name] : kMappingTexts)
        if (m == mapping) return name;
    // Reached only by a value that has no row in kMappingTexts.
    return {};
}

}  // namespace vornic
