#include "player/settings/SoundOptions.h"

#include <string>
#include <type_traits>

#include "player/engine/Hands.h"
#include "player/engine/MidiMessages.h"
#include "player/engine/NoteEngine.h"
#include "player/settings/RG.h"

namespace vornic {

namespace {

constexpr std::string_view kSplitValue = "Split";
constexpr std::string_view kSplitKeyValue = "SplitKey";
constexpr std::string_view kLowerChannelValue = "LowerChannel";
constexpr std::string_view kLowerBankValue = "LowerBank";
constexpr std::string_view kLowerPresetValue = "LowerPreset";
constexpr std::string_view kLowerOctaveValue = "LowerOctave";
constexpr std::string_view kLowerChordValue = "LowerChord";
constexpr std::string_view kLayerValue = "Layer";
constexpr std::string_view kLayerChannelValue = "LayerChannel";
constexpr std::string_view kLayerBankValue = "LayerBank";
constexpr std::string_view kLayerPresetValue = "LayerPreset";
constexpr std::string_view kLayerVelocityValue = "LayerVelocity";

// A whole number from `low` to `high` as stored; nothing for anything else.
std::optional<int> ReadNumber(registry::Registry& reg, std::string_view name, int low, int high) {
    const Variant value = ReadRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name);
    if (value.IsEmpty()) return std::nullopt;
    const auto n = value.ToInt32();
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
    if (bank && preset)
        options.sound = Sound{static_cast<uint16_t>(*bank), static_cast<uint8_t>(*preset)};
    for (size_t i = 0; i < kControllerKnobs.size(); ++i)
        if (const auto value = ReadNumber(reg, kControllerKnobs[i].name, 0, 127))
            options.controllers[i] = static_cast<uint8_t>(*value);
    TwoHands h;
    auto read = [&](std::string_view name, auto& field, int low, int high, int stored = 0) {
        if (const auto v = ReadNumber(reg, name, low, high))
            field = static_cast<std::remove_reference_t<decltype(field)>>(*v - stored);
    };
    read(kSplitValue, h.split, 0, 1);
    read(kSplitKeyValue, h.splitKey, 1, 127);
    read(kLowerChannelValue, h.lower.channel, 1, 16, 1);
    read(kLowerBankValue, h.lower.bank, 0, kHighestBank);
    read(kLowerPresetValue, h.lower.program, 0, 127);
    read(kLowerOctaveValue, h.lower.octaves, kLowestPartOctaves, kHighestPartOctaves);
    read(kLowerChordValue, h.lower.chordType, 0, static_cast<int>(ChordIntervals.size()) - 1);
    read(kLayerValue, h.layer, 0, 1);
    read(kLayerChannelValue, h.layered.channel, 1, 16, 1);
    read(kLayerBankValue, h.layered.bank, 0, kHighestBank);
    read(kLayerPresetValue, h.layered.program, 0, 127);
    read(kLayerVelocityValue, h.layered.velocityPercent, kLowestLayerVelocity,
         kHighestLayerVelocity);
    options.hands = h;
    return options;
}

void WriteSoundOptions(registry::Registry& reg, const SoundOptions& options) {
    if (options.sound) {
        WriteNumber(reg, SoundOptions::kBankValue, options.sound->bank);
        WriteNumber(reg, SoundOptions::kPresetValue, options.sound->program);
    }
    for (size_t i = 0; i < kControllerKnobs.size(); ++i)
        if (options.controllers[i])
            WriteNumber(reg, kControllerKnobs[i].name, *options.controllers[i]);
    if (const auto& h = options.hands) {
        WriteNumber(reg, kSplitValue, h->split ? 1 : 0);
        WriteNumber(reg, kSplitKeyValue, h->splitKey);
        WriteNumber(reg, kLowerChannelValue, h->lower.channel + 1);
        WriteNumber(reg, kLowerBankValue, h->lower.bank);
        WriteNumber(reg, kLowerPresetValue, h->lower.program);
        WriteNumber(reg, kLowerOctaveValue, h->lower.octaves);
        WriteNumber(reg, kLowerChordValue, h->lower.chordType);
        WriteNumber(reg, kLayerValue, h->layer ? 1 : 0);
        WriteNumber(reg, kLayerChannelValue, h->layered.channel + 1);
        WriteNumber(reg, kLayerBankValue, h->layered.bank);
        WriteNumber(reg, kLayerPresetValue, h->layered.program);
        WriteNumber(reg, kLayerVelocityValue, h->layered.velocityPercent);
    }
}

}  // namespace vornic
