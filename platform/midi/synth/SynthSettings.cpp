/*
 * Builds the synthesizer's settings from the values stored under its registry key. A stored value
 * replaces a default only when it is there and usable, so an empty or partly filled key still
 * gives a full set. Numbers may be stored as DWORDs or as text, and the SoundFont is chosen from
 * the stored path and the folders given.
 */
#include "platform/midi/synth/SynthSettings.h"

#include <optional>

#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/variant/Variant.h"

namespace vornic::midi {

namespace {

using registry::HKEY_CURRENT_USER;

// A DWORD wins over text. Text that the plain parse does not take gets a second try with a
// NumericLocale, and nothing is returned when both fail.
std::optional<double> ReadNumber(registry::Registry& reg, std::string_view name) {
    if (auto dword = reg.GetDword(HKEY_CURRENT_USER, kSynthKey, name)) return double(*dword);
    if (auto text = reg.GetString(HKEY_CURRENT_USER, kSynthKey, name)) {
        if (auto n = ParseNumber(*text)) return n.value;
        if (auto n = ParseNumber(*text, NumericLocale{})) return n.value;
    }
    return std::nullopt;
}

// Runs of separators give no empty names: "jack, alsa;" becomes "jack" and "alsa".
std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == ';') {
            if (!current.empty()) names.push_back(std::move(current));
            // A moved-from string has no promised content, so it is cleared before the next name.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

}  // namespace

SynthSettings SynthSettings::Read(registry::Registry& reg,
                                  const std::vector<std::filesystem::path>& soundFontFolders) {
    SynthSettings s;
    // A stored SoundFont that is not there is passed over for the search (Open says so).
    const auto stored = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont");
    s.soundFont = ChooseSoundFont(stored.value_or(""), soundFontFolders, s.missingSoundFont);

    if (auto drivers = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver")) {
        auto names = SplitNames(*drivers);
        // Text of nothing but separators keeps the default list, so there is still a driver to
        // try.
        if (!names.empty()) s.audioDrivers = std::move(names);
    }
    if (auto device = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "AudioDevice"))
        s.audioDevice = *device;
    if (auto file = reg.GetString(HKEY_CURRENT_USER, kSynthKey, "AudioFile")) s.audioFile = *file;

    // FluidSynth's own limits; a value outside them keeps the default.
    if (auto v = ReadNumber(reg, "SampleRate"); v && *v >= 8000 && *v <= 96000) s.sampleRate = *v;
    // The range is checked before the cast, so a huge number never reaches int. A fraction is cut
    // off: 128.9 gives 128.
    if (auto v = ReadNumber(reg, "PeriodSize"); v && *v >= 64 && *v <= 8192) s.periodSize = int(*v);
    if (auto v = ReadNumber(reg, "Periods"); v && *v >= 2 && *v <= 64) s.periods = int(*v);
    if (auto v = ReadNumber(reg, "Gain"); v && *v >= 0 && *v <= 10) s.gain = *v;
    if (auto v = ReadNumber(reg, "Polyphony"); v && *v >= 16 && *v <= 4096) s.polyphony = int(*v);
    // No range applies to the effects: a nonzero number turns one on, and an unreadable value
    // leaves it off.
    if (auto v = ReadNumber(reg, "Reverb")) s.reverb = *v != 0;
    if (auto v = ReadNumber(reg, "Chorus")) s.chorus = *v != 0;
    return s;
}

}  // namespace vornic::midi
