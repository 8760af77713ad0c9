// The conveniences for other modules: a string or a number read or written in one call.
#include <algorithm>

#include "platform/registry/Registry.h"

namespace vornic::registry {

std::optional<std::string> Registry::GetString(HKEY root, std::string_view path,
                                               std::string_view name) {
    HKEY key = 0;
    if (RegOpenKeyA(root, path, &key) != ERROR_SUCCESS) return std::nullopt;
    std::optional<std::string> result;
    DWORD type = 0, size = 0;
    // The first call passes no buffer and only learns the type and size; the second fills a buffer
    // of that size. A value of another type gives nullopt, not a conversion.
    if (RegQueryValueExA(key, name, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string buf(size, '\0');
        if (RegQueryValueExA(key, name, &type, reinterpret_cast<uint8_t*>(buf.data()), &size) ==
            ERROR_SUCCESS) {
            // The text ends at the first NUL, if there is one: stored "ab\0" has size 3 and gives
            // "ab". Without a NUL, find returns npos and size is the smaller.
            buf.resize(std::min<size_t>(size, buf.find('\0')));
            result = std::move(buf);
        }
    }
    RegCloseKey(key);
    return result;
}

bool Registry::SetString(HKEY root, std::string_view path, std::string_view name,
                         std::string_view text, DWORD type) {
    HKEY key = 0;
    if (RegCreateKeyA(root, path, &key) != ERROR_SUCCESS) return false;
    // Stores just the bytes of the text, with no closing NUL added; GetString copes with both
    // forms.
    LONG rc = RegSetValueExA(key, name, type, reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<DWORD>(text.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::optional<uint32_t> Registry::GetDword(HKEY root, std::string_view path,
                                           std::string_view name) {
    HKEY key = 0;
    if (RegOpenKeyA(root, path, &key) != ERROR_SUCCESS) return std::nullopt;
    std::optional<uint32_t> result;
    DWORD type = 0, size = 4;
    uint8_t bytes[4];
    // A REG_DWORD of another length is turned down, since fewer than four bytes would leave part
    // of the array unset. The casts come before the shifts so that a high last byte cannot land in
    // the sign bit of an int.
    if (RegQueryValueExA(key, name, &type, bytes, &size) == ERROR_SUCCESS && type == REG_DWORD &&
        size == 4)
        result = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                 uint32_t(bytes[3]) << 24;
    RegCloseKey(key);
    return result;
}

bool Registry::SetDword(HKEY root, std::string_view path, std::string_view name, uint32_t value) {
    HKEY key = 0;
    if (RegCreateKeyA(root, path, &key) != ERROR_SUCCESS) return false;
    // Low byte first on every machine, the order GetDword puts together again: 480 is stored as E0
    // 01 00 00.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
    LONG rc = RegSetValueExA(key, name, REG_DWORD, bytes, 4);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

}  // namespace vornic::registry
