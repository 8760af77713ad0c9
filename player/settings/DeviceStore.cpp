/*
 * Keeps the mapper's device as one value under HKEY_CURRENT_USER, which both methods address by
 * the same key and value name.
 */
#include "player/settings/DeviceStore.h"

#include "player/settings/RG.h"

namespace vornic {

std::optional<std::string> DeviceStore::MapperDevice() {
    return ReadRegText(reg_, registry::HKEY_CURRENT_USER, kMidiMapKey, kCurrentInstrumentValue);
}

void DeviceStore::SetMapperDevice(const std::string& name) {
    WriteRegString(reg_, registry::HKEY_CURRENT_USER, kMidiMapKey, kCurrentInstrumentValue, name);
}

}  // namespace vornic
