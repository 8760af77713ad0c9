#include "platform/keyboard/KeyPositions.h"

#include "platform/keyboard/VirtualKeys.h"

namespace vornic::keyboard {

namespace {

// Beyond the main block's last key (M, scan code 50).
constexpr uint32_t kLastMainBlockScanCode = 58;

}  // namespace

// The QWERTZ keyboard's digits and letters sit where a US keyboard has them, but for Y and Z,
// which change places.
int16_t QwertzKeyAtScanCode(uint32_t pcScanCode) {
    // Scan code 21 is Y in the US table and comes out as Z; 44 is Z there and comes out as Y.
    const int16_t us = UsKeyAtScanCode(pcScanCode);
    if (us == 'Y') return 'Z';
    if (us == 'Z') return 'Y';
    return us;
}

// Inverts QwertzKeyAtScanCode by trying the places in turn, so the two cannot drift apart. 'Z' is
// found at 21, while Space (32) matches nowhere. The test for kNone is needed: scan code 1 has no
// letter or digit and yields 0, so a search for 0 would return 1.
std::optional<uint32_t> ScanCodeOfQwertzKey(int16_t keyCode) {
    if (keyCode == vk::kNone) return std::nullopt;
    for (uint32_t scan = 1; scan <= kLastMainBlockScanCode; ++scan)
        if (QwertzKeyAtScanCode(scan) == keyCode) return scan;
    return std::nullopt;
}

}  // namespace vornic::keyboard
