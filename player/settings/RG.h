#pragma once
// Code module RG: the program's only access to the registry store. The typed settings of each
// area (SynthStore, DeviceStore, OptionsStore; PlayerSettings holds them all) read and write
// through it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/Registry.h"
#include "platform/variant/Variant.h"

namespace vornic {

// Where the player keeps its eight settings, and the names it keeps them under.
inline constexpr std::string_view kSetupKey = "Software\\Brennow Software\\Vornic\\Setup";
// And the player's own choices beside them (channel, key mapping, key labels).
inline constexpr std::string_view kOptionsKey = "Software\\Brennow Software\\Vornic\\Options";
inline constexpr std::string_view kMidiMapKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Multimedia\\MIDIMap";
inline constexpr std::string_view kDesktopKey = "Control Panel\\Desktop";
// The value under kMidiMapKey that names the device the mapper plays on.
inline constexpr std::string_view kCurrentInstrumentValue = "CurrentInstrument";
// The built-in synthesizer's own values.
inline constexpr std::string_view kSynthKey = "Software\\Brennow Software\\Vornic\\Synth";

// The value's text, or empty when nothing could be read (no key, no value, not REG_SZ).
// A text of 32,767 characters or more before its zero byte gives an overflow error value.
Variant ReadRegString(registry::Registry& reg, registry::HKEY root, std::string_view keyPath,
                      std::string_view valueName);

// Creates the key and every missing key above it, and sets the value as REG_SZ (no zero byte).
// Reports nothing.
void WriteRegString(registry::Registry& reg, registry::HKEY root, std::string_view keyPath,
                    std::string_view valueName, std::string_view text);

// The value's text as the store keeps it, REG_SZ or REG_EXPAND_SZ, up to its first zero byte;
// nothing when there is no such value (values that vornic-reg may write either way).
std::optional<std::string> ReadRegText(registry::Registry& reg, registry::HKEY root,
                                       std::string_view keyPath, std::string_view valueName);
// A REG_DWORD value; nothing when there is no such value.
std::optional<uint32_t> ReadRegDword(registry::Registry& reg, registry::HKEY root,
                                     std::string_view keyPath, std::string_view valueName);

}  // namespace vornic
