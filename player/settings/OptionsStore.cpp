/*
 * Reads and writes the player's choices as texts under kOptionsKey. Reading does the checking: a
 * channel that cannot be used comes back as nullopt, and a missing input as an empty name. The
 * setters store what they are given, so the range of a channel is enforced by Channel, not by
 * SetChannel.
 */
#include "player/settings/OptionsStore.h"

#include "player/settings/RG.h"

namespace vornic {

namespace {

constexpr int kChannels = 16;

}  // namespace

std::optional<int> OptionsStore::Channel() const {
    const Variant channel =
        ReadRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, kChannelValue);
    // "0" and "17" convert but lie outside 1 to 16, so they count as no channel.
    if (auto n = channel.ToInt16(); n && !channel.IsEmpty() && n.value >= 1 && n.value <= kChannels)
        return n.value;
    return std::nullopt;
}

void OptionsStore::SetChannel(int channel) {
    WriteRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, kChannelValue,
                   std::to_string(channel));
}

std::string OptionsStore::Input() const {
    const Variant input =
        ReadRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, kInputValue);
    // The comparison is exact: "none" in small letters would be taken as the name of an input.
    return input.IsEmpty() || input.GetText() == kNoInput ? std::string() : input.GetText();
}

void OptionsStore::SetInput(const std::string& name) {
    WriteRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, kInputValue,
                   name.empty() ? kNoInput : std::string_view(name));
}

// Writes all five values each time, so a caller that changes one choice must pass the others as
// they stand. An empty map is stored as an empty text.
void OptionsStore::SetKeys(const KeyOptions& keys) {
    const auto write = [this](std::string_view name, std::string_view text) {
        WriteRegString(reg_, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name, text);
    };
    write(KeyOptions::kMappingValue, KeyMappingText(keys.mapping));
    write(KeyOptions::kLabelsValue, keys.labelsShown ? "1" : "0");
    write(KeyOptions::kNoteNamesValue, keys.noteNamesShown ? "1" : "0");
    write(KeyOptions::kVelocityFromMouseValue, keys.velocityFromMouse ? "1" : "0");
    write(KeyOptions::kMapValue, keys.map);
}

}  // namespace vornic
