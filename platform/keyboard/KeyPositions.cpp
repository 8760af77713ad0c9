#include "platform/keyboard/KeyPositions.h"

#include <array>
#include <utility>

namespace vornic::keyboard {

namespace {

// The digit row and the three letter rows, left to right, by PC scan code.
constexpr std::array<std::pair<uint32_t, char>, 36> kQwertzKeys{{
    {2, '1'},  {3, '2'},  {4, '3'},  {5, '4'},  {6, '5'},  {7, '6'},  {8, '7'},  {9, '8'},
    {10, '9'}, {11, '0'}, {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Z'},
    {22, 'U'}, {23, 'I'}, {24, 'O'}, {25, 'P'}, {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'},
    {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'}, {38, 'L'}, {44, 'Y'}, {45, 'X'}, {46, 'C'},
    {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'},
}};

}  // namespace

int16_t QwertzKeyAtScanCode(uint32_t pcScanCode) {
    for (const auto& [scan, key] : kQwertzKeys)
        if (scan == pcScanCode) return key;
    return 0;
}

std::optional<uint32_t> ScanCodeOfQwertzKey(int16_t keyCode) {
    for (const auto& [scan, key] : kQwertzKeys)
        if (key == keyCode) return scan;
    return std::nullopt;
}

}  // namespace vornic::keyboard
