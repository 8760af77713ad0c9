#include "platform/keyboard/VirtualKeys.h"

#include <QChar>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "platform/keyboard/KeyLegends.h"
#include "platform/keypositions/KeyPositions.h"

namespace vornic::keyboard {

namespace {

// Keys that are named rather than typed.
constexpr std::array<std::pair<int, int16_t>, 30> kNamedKeys{{
    {Qt::Key_Space, vk::kSpace},
    {Qt::Key_Escape, vk::kEscape},
    {Qt::Key_PageUp, vk::kPageUp},
    {Qt::Key_PageDown, vk::kPageDown},
    {Qt::Key_Left, vk::kLeft},
    {Qt::Key_Up, vk::kUp},
    {Qt::Key_Right, vk::kRight},
    {Qt::Key_Down, vk::kDown},
    {Qt::Key_Home, vk::kHome},
    {Qt::Key_End, vk::kEnd},
    {Qt::Key_Insert, vk::kInsert},
    {Qt::Key_Delete, vk::kDelete},
    {Qt::Key_F1, vk::kF1},
    {Qt::Key_F2, vk::kF1 + 1},
    {Qt::Key_F3, vk::kF1 + 2},
    {Qt::Key_F4, vk::kF1 + 3},
    {Qt::Key_F5, vk::kF1 + 4},
    {Qt::Key_F6, vk::kF1 + 5},
    {Qt::Key_F7, vk::kF1 + 6},
    {Qt::Key_F8, vk::kF1 + 7},
    {Qt::Key_F9, vk::kF1 + 8},
    {Qt::Key_F10, vk::kF1 + 9},
    {Qt::Key_F11, vk::kF1 + 10},
    {Qt::Key_F12, vk::kF1 + 11},
    {Qt::Key_CapsLock, vk::kCapsLock},
    {Qt::Key_Menu, vk::kMenu},
    {Qt::Key_Tab, vk::kTab},
    {Qt::Key_Backspace, vk::kBackspace},
    {Qt::Key_Return, vk::kReturn},
    {Qt::Key_Enter, vk::kReturn},
}};

// The right Shift key's PC scan code (the left one is 42).
constexpr uint32_t kRightShiftScanCode = 54;

bool IsDigit(int16_t code) {
    return code >= '0' && code <= '9';
}

bool IsLetter(int16_t code) {
    return code >= 'A' && code <= 'Z';
}

// A letter of a script other than Latin: such a layout gets the US letters of its keys.
bool IsNonLatinLetter(int qtKey) {
    if (qtKey <= 0 || qtKey > 0xFFFF) return false;
    const QChar c(static_cast<char16_t>(qtKey));
    return c.isLetter() && c.script() != QChar::Script_Latin && c.script() != QChar::Script_Common;
}

}  // namespace

std::optional<uint32_t> PcScanCodeOf(const KeyFacts& key) {
    if (key.scanCode == 0 || key.scanCodeOffset < 0 ||
        key.scanCode < static_cast<uint32_t>(key.scanCodeOffset))
        return std::nullopt;
    return key.scanCode - static_cast<uint32_t>(key.scanCodeOffset);
}

int16_t VirtualKeyOf(const KeyFacts& key, KeyMapping mapping, const SpareKeys* spare) {
    // Without Num Lock the keypad's arrows and page keys are the arrows and page keys.
    for (const auto& [qtKey, code] : kNamedKeys)
        if (qtKey == key.qtKey) return code;
    // Qt names both Shift keys alike; the physical key tells them apart (left where it cannot).
    if (key.qtKey == Qt::Key_Shift) {
        const bool right = key.scanCodeOffset >= 0 &&
                           key.scanCode == kRightShiftScanCode + uint32_t(key.scanCodeOffset);
        return right ? vk::kRightShift : vk::kLeftShift;
    }
    // Its digits have codes of their own that no table uses.
    if (key.modifiers & Qt::KeypadModifier) return vk::kNone;
    const std::optional<uint32_t> scan = PcScanCodeOf(key);
    if (mapping == KeyMapping::ByPosition && scan) return KeyAtPlace(*scan);

    if (key.qtKey >= Qt::Key_A && key.qtKey <= Qt::Key_Z) return static_cast<int16_t>(key.qtKey);
    if (key.qtKey >= Qt::Key_0 && key.qtKey <= Qt::Key_9) return static_cast<int16_t>(key.qtKey);

    if (!scan) return vk::kNone;
    const int16_t us = UsKeyAtScanCode(*scan);
    // The digit row gives its digit whatever the layout puts on it, and a punctuation key its
    // place; the letter keys give their US letter only when the layout's own letter is not a
    // Latin one.
    if (IsDigit(us)) return us;
    if (const int16_t place = KeyAtPlace(*scan);
        place != vk::kNone && !IsLetter(place) && !IsDigit(place))
        return place;
    if (us != vk::kNone && IsNonLatinLetter(key.qtKey)) return us;
    if (spare)
        if (const auto it = spare->find(*scan); it != spare->end()) return it->second;
    return vk::kNone;
}

SpareKeys SpareKeysByLetter(const KeyLegends& legends) {
    // What each key of the main block plays by letter, from what the layout types on it (as
    // VirtualKeyOf takes it from the key's events).
    std::set<int16_t> reached;
    std::vector<uint32_t> spareKeys;
    for (const NamedKey& key : NamedKeys()) {
        if (!key.typed) continue;
        const QString legend = legends.At(key.pcScanCode);
        const int16_t us = UsKeyAtScanCode(key.pcScanCode);
        const int16_t place = KeyAtPlace(key.pcScanCode);
        int16_t plays = vk::kNone;
        if (legend.size() == 1 && legend[0] >= QLatin1Char('A') && legend[0] <= QLatin1Char('Z'))
            plays = static_cast<int16_t>(legend[0].unicode());
        else if (legend.size() == 1 && legend[0] >= QLatin1Char('0') &&
                 legend[0] <= QLatin1Char('9'))
            plays = static_cast<int16_t>(legend[0].unicode());
        else if (IsDigit(us))
            plays = us;
        else if (place != vk::kNone && !IsLetter(place) && !IsDigit(place))
            plays = place;
        else if (us != vk::kNone && !legend.isEmpty() && IsNonLatinLetter(legend[0].unicode()))
            plays = us;
        if (plays == vk::kNone)
            spareKeys.push_back(key.pcScanCode);
        else
            reached.insert(plays);
    }
    std::vector<int16_t> unreached;
    for (const NamedKey& key : NamedKeys())
        if (key.typed && key.keyCode != vk::kNone && !reached.contains(key.keyCode) &&
            std::ranges::find(unreached, key.keyCode) == unreached.end())
            unreached.push_back(key.keyCode);
    // In keyboard order on both sides: the scan codes of the places.
    std::ranges::sort(spareKeys);
    std::ranges::sort(unreached, {},
                      [](int16_t code) { return ScanCodeOfTypedKey(code).value_or(0xFFFF); });
    SpareKeys spare;
    for (size_t i = 0; i < spareKeys.size() && i < unreached.size(); ++i)
        spare[spareKeys[i]] = unreached[i];
    return spare;
}

int ScanCodeOffsetOfPlatform() {
    static const int offset = [] {
        const QString name = QGuiApplication::platformName();
        if (name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"))) return 8;
        if (name == QLatin1String("windows")) return 0;
        return -1;
    }();
    return offset;
}

int16_t VirtualKeyOf(const QKeyEvent& event, KeyMapping mapping, const SpareKeys* spare) {
    return VirtualKeyOf(KeyFacts{event.key(), event.modifiers(), event.nativeScanCode(),
                                 ScanCodeOffsetOfPlatform()},
                        mapping, spare);
}

int16_t ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    int16_t shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= 1;
    if (modifiers & Qt::ControlModifier) shift |= 2;
    if (modifiers & Qt::AltModifier) shift |= 4;
    return shift;
}

}  // namespace vornic::keyboard
