/*
 * Converts identifiers to and from their braced text form, defines the interface identifiers and
 * prints statuses. Parsing first collects 16 bytes in text order and then joins them high byte
 * first, so the result does not depend on the machine's byte order.
 */
#include <cstdio>

#include "platform/com/Com.h"

namespace vornic::com {

namespace {
constexpr GUID Standard(uint32_t d1) {
    return GUID{d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Com.h declares these extern; without that include, const would make them local to this file.
const IID IID_IUnknown = Standard(0x00000000);
const IID IID_IClassFactory = Standard(0x00000001);
const IID IID_IDispatch = Standard(0x00020400);
// Ours: connection and embedding are simpler here than the other system's.
const IID IID_IEventSource = {
    0x5B0C9E31, 0x2F47, 0x4A8D, {0x9C, 0x1E, 0x73, 0x0A, 0x5D, 0x62, 0xB4, 0x18}};
const IID IID_IWidgetControl = {
    0x5B0C9E32, 0x2F47, 0x4A8D, {0x9C, 0x1E, 0x73, 0x0A, 0x5D, 0x62, 0xB4, 0x18}};

std::string GuidToString(const GUID& id) {
    // 38 characters and the terminating zero fit.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1,
                  id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return buf;
}

bool GuidFromString(std::string_view text, GUID* id) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    std::string_view body = text.substr(1, 36);
    uint8_t bytes[16];
    size_t n = 0;
    for (size_t i = 0; i < body.size();) {
        // The digit groups have even lengths, so steps of two land exactly on these dash positions
        // and body[i + 1] stays inside the 36 characters. A misplaced dash fails as a hex digit.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (body[i] != '-') return false;
            ++i;
            continue;
        }
        int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[n++] = static_cast<uint8_t>(hi * 16 + lo);
        i += 2;
    }
    // A null id only validates the text. *id is written after all checks, so rejected text leaves
    // it unchanged.
    if (n != 16 || !id) return n == 16;
    // Widened before the shift, because a first byte of 0x80 or more would not fit a signed int
    // after moving up 24 bits.
    id->Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                (uint32_t{bytes[2]} << 8) | bytes[3];
    id->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    id->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) id->Data4[i] = bytes[8 + i];
    return true;
}

std::string StatusText(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
    return buf;
}

}  // namespace vornic::com
