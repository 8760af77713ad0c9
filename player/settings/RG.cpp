/*
 * Reads and writes single registry values for the settings code. ReadRegString makes the open,
 * query and close calls itself and answers with a Variant that can be empty or hold an error,
 * while ReadRegText and ReadRegDword pass the request to the store's own getters. Nothing is kept
 * between calls, and each function that opens a key also closes it.
 */
#include "player/settings/RG.h"

#include <cstdint>
#include <limits>
#include <string>

namespace vornic {

using namespace registry;

Variant ReadRegString(Registry& reg, HKEY root, std::string_view keyPath,
                      std::string_view valueName) {
    HKEY key = 0;
    reg.RegOpenKeyA(root, keyPath, &key);  // a key that does not open leaves 0: the queries fail
    Variant result;                        // empty
    DWORD type = 0;
    DWORD size = 0;
    // Passing a null buffer asks for the type and the byte count alone, so that the string below
    // can be made the right size before the second query fills it.
    reg.RegQueryValueExA(key, valueName, &type, nullptr, &size);
    if (type == REG_SZ) {
        std::string buffer(size, ' ');
        type = 0;
        if (reg.RegQueryValueExA(key, valueName, &type, reinterpret_cast<uint8_t*>(buffer.data()),
                                 &size) == ERROR_SUCCESS) {
            // WriteRegString stores no zero byte, so its texts take the first branch whatever
            // their length. A zero byte at position 32,766 counts as 32,767 and still fits; at
            // 32,767 it counts as 32,768 and gives the error.
            size_t zero = buffer.find('\0');
            if (zero == std::string::npos) {
                result = Variant::Text(std::move(buffer));
            } else if (zero + 1 > static_cast<size_t>(std::numeric_limits<int16_t>::max())) {
                // The zero byte's position does not fit the 16 bits it is counted in.
                result = Variant::Error(ConvError::Overflow);
            } else {
                buffer.resize(zero);
                result = Variant::Text(std::move(buffer));
            }
        }
    }
    if (key != 0) reg.RegCloseKey(key);
    return result;
}

void WriteRegString(Registry& reg, HKEY root, std::string_view keyPath, std::string_view valueName,
                    std::string_view text) {
    HKEY key = 0;
    reg.RegCreateKeyA(root, keyPath, &key);
    reg.RegSetValueExA(key, valueName, REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<DWORD>(text.size()));
    reg.RegCloseKey(key);
}

std::optional<std::string> ReadRegText(Registry& reg, HKEY root, std::string_view keyPath,
                                       std::string_view valueName) {
    return reg.GetString(root, keyPath, valueName);
}

std::optional<uint32_t> ReadRegDword(Registry& reg, HKEY root, std::string_view keyPath,
                                     std::string_view valueName) {
    return reg.GetDword(root, keyPath, valueName);
}

}  // namespace vornic
