/*
 * Builds the synthesizer's settings from the values under kSynthKey in HKEY_CURRENT_USER. Read
 * starts from a default SynthSettings and replaces a field only when its value is present and
 * usable, so one bad value does not disturb the others. Nothing is cached: each call asks the
 * store again and sees changes made since.
 */
#include "player/settings/SynthStore.h"

#include <string>
#include <string_view>

#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/variant/Variant.h"
#include "player/settings/RG.h"

namespace vornic {

namespace {

using registry::HKEY_CURRENT_USER;

// Takes a REG_DWORD first, then text, which is tried with ParseNumber's default reading and after
// that with a NumericLocale. The caller checks the range.
std::optional<double> ReadNumber(registry::Registry& reg, std::string_view name) {
    if (auto dword = ReadRegDword(reg, HKEY_CURRENT_USER, kSynthKey, name)) return double(*dword);
    if (auto text = ReadRegText(reg, HKEY_CURRENT_USER, kSynthKey, name)) {
        if (auto n = ParseNumber(*text)) return n.value;
        if (auto n = ParseNumber(*text, NumericLocale{})) return n.value;
    }
    return std::nullopt;
}

std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == ';') {
            // Only a non-empty name is pushed, so a run of separators counts as one: in "alsa,
            // jack" the comma ends "alsa" and the space adds nothing.
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

}  // namespace

midi::SynthSettings SynthStore::Read(
    const std::vector<std::filesystem::path>& soundFontFolders) const {
    midi::SynthSettings s;
    s.soundFont =
        midi::ChooseSoundFont(SoundFont().value_or(""), soundFontFolders, s.missingSoundFont);

    if (auto drivers = ReadRegText(reg_, HKEY_CURRENT_USER, kSynthKey, "AudioDriver")) {
        auto names = SplitNames(*drivers);
        // A text of separators alone gives no names and leaves the default drivers in place.
        if (!names.empty()) s.audioDrivers = std::move(names);
    }
    if (auto device = ReadRegText(reg_, HKEY_CURRENT_USER, kSynthKey, "AudioDevice"))
        s.audioDevice = *device;
    if (auto file = ReadRegText(reg_, HKEY_CURRENT_USER, kSynthKey, "AudioFile"))
        s.audioFile = *file;

    // FluidSynth's own limits; a value outside them keeps the default.
    if (auto v = ReadNumber(reg_, "SampleRate"); v && *v >= 8000 && *v <= 96000) s.sampleRate = *v;
    // The limits are checked before the fraction is dropped, so 256.7 becomes 256, while 63.9 is
    // refused.
    if (auto v = ReadNumber(reg_, "PeriodSize"); v && *v >= 64 && *v <= 8192)
        s.periodSize = int(*v);
    if (auto v = ReadNumber(reg_, "Periods"); v && *v >= 2 && *v <= 64) s.periods = int(*v);
    if (auto v = ReadNumber(reg_, "Gain"); v && *v >= 0 && *v <= 10) s.gain = *v;
    if (auto v = ReadNumber(reg_, "Polyphony"); v && *v >= 16 && *v <= 4096) s.polyphony = int(*v);
    // Any number other than 0 switches it on; text that is not a number keeps the default.
    if (auto v = ReadNumber(reg_, "Reverb")) s.reverb = *v != 0;
    if (auto v = ReadNumber(reg_, "Chorus")) s.chorus = *v != 0;
    return s;
}

std::optional<std::filesystem::path> SynthStore::SoundFont() const {
    if (auto path = ReadRegText(reg_, HKEY_CURRENT_USER, kSynthKey, "SoundFont")) return *path;
    return std::nullopt;
}

void SynthStore::KeepSoundFont(const std::filesystem::path& file) {
    WriteRegString(reg_, HKEY_CURRENT_USER, kSynthKey, "SoundFont", file.string());
}

}  // namespace vornic
