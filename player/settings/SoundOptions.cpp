/*
 * Turns the stored bank, preset and controller knobs into a SoundOptions and back. Both directions
 * go through text values under kOptionsKey in HKEY_LOCAL_MACHINE, and both walk kControllerKnobs,
 * so a knob's place in the array and its value name stay matched.
 */
#include "player/settings/SoundOptions.h"

#include <string>

#include "player/engine/MidiMessages.h"
#include "player/settings/RG.h"

namespace vornic {

namespace {

// A whole number from `low` to `high` as stored; nothing for anything else.
std::optional<int> ReadNumber(registry::Registry& reg, std::string_view name, int low, int high) {
    const Variant value = ReadRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name);
    if (value.IsEmpty()) return std::nullopt;
    const auto n = value.ToInt32();
    // The range check is what makes the callers' narrowing casts lossless: 127 fits a uint8_t, and
    // 128 is already turned away here.
    if (!n || n.value < low || n.value > high) return std::nullopt;
    return n.value;
}

void WriteNumber(registry::Registry& reg, std::string_view name, int value) {
    WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name, std::to_string(value));
}

}  // namespace

SoundOptions ReadSoundOptions(registry::Registry& reg) {
    SoundOptions options;
    const auto bank = ReadNumber(reg, SoundOptions::kBankValue, 0, kHighestBank);
    const auto preset = ReadNumber(reg, SoundOptions::kPresetValue, 0, 127);
    // Half a sound is no sound: bank 8 with no usable preset leaves `sound` empty.
    if (bank && preset)
        options.sound = Sound{static_cast<uint16_t>(*bank), static_cast<uint8_t>(*preset)};
    for (size_t i = 0; i < kControllerKnobs.size(); ++i)
        if (const auto value = ReadNumber(reg, kControllerKnobs[i].name, 0, 127))
            options.controllers[i] = static_cast<uint8_t>(*value);
    return options;
}

void WriteSoundOptions(registry::Registry& reg, const SoundOptions& options) {
    // An absent sound or knob is skipped, not erased, so a value stored earlier stays and is read
    // again next time.
    if (options.sound) {
        WriteNumber(reg, SoundOptions::kBankValue, options.sound->bank);
        WriteNumber(reg, SoundOptions::kPresetValue, options.sound->program);
    }
    for (size_t i = 0; i < kControllerKnobs.size(); ++i)
        if (options.controllers[i])
            WriteNumber(reg, kControllerKnobs[i].name, *options.controllers[i]);
}

}  // namespace vornic
