#pragma once
// Code module TransparentWinFace: the window's outline, cut out of its picture by a colour key.

#include <QImage>
#include <QRegion>
#include <optional>

namespace vornic {

// The picture's rectangle (in its pixels) without every pixel that is exactly the key colour
// (alpha is not looked at). A picture drawn for a denser screen (device pixel ratio 2) gives the
// region in its logical pixels, each of them cut only when all the pixels it covers are the
// key colour. A null picture gives an empty region; nothing comes back when the
// pixels could not be read.
std::optional<QRegion> MakeWindowRegion(const QImage& picture, QRgb keyColour);

}  // namespace vornic
