/*
 * Turns small character drawings into the button images. BuiltInPicture picks a drawing by its
 * enumerator, Draw walks it row by row, and Colour maps each character to a pixel colour. Nothing
 * is cached, so each call that names a picture paints a new image.
 */
#include "player/resources/BuiltInPictures.h"

#include <array>

namespace vornic::resources {
namespace {

// At 15 twips a pixel this is 300 x 165 twips, the size of the controls in PLDescription.cpp that
// carry one of these pictures. Each row of a drawing needs 20 characters, because Draw indexes up
// to kWidth without looking for the string's end.
constexpr int kWidth = 20, kHeight = 11;
using Art = std::array<const char*, kHeight>;

// One character a pixel.
QRgb Colour(char c) {
    switch (c) {
        case '#':
            return qRgb(20, 22, 26);  // outline
        case 'h':
            return qRgb(141, 151, 166);  // top highlight
        case 'f':
            return qRgb(75, 82, 94);  // face
        case 'd':
            return qRgb(59, 65, 75);  // face, lower half
        case 'w':
            return qRgb(232, 238, 245);  // glyph
        case 'o':
            return qRgb(44, 58, 63);  // lamp, off
        case 'g':
            return qRgb(79, 127, 138);  // lamp of the home octave, off
        // A character without a case of its own gives a white pixel instead of an error.
        default:
            return qRgb(255, 255, 255);
    }
}

// clang-format off
constexpr Art kRoll = {
    "####################",
    "#hhhhhhhhhhhhhhhhhh#",
    "#ffffffffffffffffff#",
    "#fffffwwwwwwwwfffff#",
    "#ffffffwwwwwwffffff#",
    "#fffffffwwwwfffffff#",
    "#ffffffffwwffffffff#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "####################",
};
// Only the glyph is turned over, its rows growing from 2 to 8 pixels. The highlight and the darker
// lower part stay where kRoll has them, so flipping the whole image would not give this one.
constexpr Art kRollUp = {
    "####################",
    "#hhhhhhhhhhhhhhhhhh#",
    "#ffffffffffffffffff#",
    "#ffffffffwwffffffff#",
    "#fffffffwwwwfffffff#",
    "#ffffffwwwwwwffffff#",
    "#fffffwwwwwwwwfffff#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "####################",
};
constexpr Art kOctave = {
    "####################",
    "#hhhhhhhhhhhhhhhhhh#",
    "#ffffffffffffffffff#",
    "#ffffffffffffffffff#",
    "#ffffffooooooffffff#",
    "#ffffffooooooffffff#",
    "#ddddddoooooodddddd#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "####################",
};
// The octave without shift wears a tinted lamp, so the home octave can be found at a glance.
constexpr Art kOctaveHome = {
    "####################",
    "#hhhhhhhhhhhhhhhhhh#",
    "#ffffffffffffffffff#",
    "#ffffffffffffffffff#",
    "#ffffffggggggffffff#",
    "#ffffffggggggffffff#",
    "#ddddddggggggdddddd#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "#dddddddddddddddddd#",
    "####################",
};
// clang-format on

QImage Draw(const Art& art) {
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y, Colour(art[static_cast<size_t>(y)][x]));
    return image;
}

}  // namespace

QImage BuiltInPicture(BuiltIn which) {
    switch (which) {
        case BuiltIn::Roll:
            return Draw(kRoll);
        case BuiltIn::RollUp:
            return Draw(kRollUp);
        case BuiltIn::Octave:
            return Draw(kOctave);
        case BuiltIn::OctaveHome:
            return Draw(kOctaveHome);
        case BuiltIn::None:
            break;
    }
    // Also reached by a value outside the enumeration.
    return QImage();
}

}  // namespace vornic::resources
