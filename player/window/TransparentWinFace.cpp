#include "player/window/TransparentWinFace.h"

#include <utility>
#include <vector>

namespace vornic {

namespace {

// A picture drawn at a multiple of its logical size, brought down to one pixel a logical pixel:
// a logical pixel is the key colour only when all the pixels it covers are.
QImage LogicalPixels(const QImage& pixels, QRgb key) {
    const int ratio = static_cast<int>(pixels.devicePixelRatio());
    QImage logical(pixels.width() / ratio, pixels.height() / ratio, QImage::Format_RGB32);
    if (logical.isNull()) return logical;
    for (int y = 0; y < logical.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(logical.scanLine(y));
        for (int x = 0; x < logical.width(); ++x) {
            QRgb seen = key;
            for (int dy = 0; dy < ratio && (seen & RGB_MASK) == key; ++dy) {
                const auto* row =
                    reinterpret_cast<const QRgb*>(pixels.constScanLine(y * ratio + dy));
                for (int dx = 0; dx < ratio && (seen & RGB_MASK) == key; ++dx)
                    seen = row[x * ratio + dx];
            }
            out[x] = seen;
        }
    }
    return logical;
}

}  // namespace

std::optional<QRegion> MakeWindowRegion(const QImage& picture, QRgb keyColour) {
    if (picture.isNull()) return QRegion();
    const bool direct =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    QImage pixels = direct ? picture : picture.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull()) return std::nullopt;
    // The outline is cut in logical pixels, whatever density the picture was drawn for.
    if (pixels.devicePixelRatio() >= 2) pixels = LogicalPixels(pixels, keyColour & RGB_MASK);
    if (pixels.isNull()) return std::nullopt;

    // The region is the union of the rows' runs of other colours, handed to QRegion in one go
    // as y-x sorted bands; a row whose runs equal the row above only makes that band taller.
    const QRgb key = keyColour & RGB_MASK;
    const int width = pixels.width();
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> runs, above;
    size_t bandStart = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        runs.clear();
        for (int x = 0; x < width;) {
            const int start = x;
            while (x < width && (row[x] & RGB_MASK) != key) ++x;
            if (x > start) runs.emplace_back(start, x);
            while (x < width && (row[x] & RGB_MASK) == key) ++x;
        }
        if (!runs.empty() && runs == above) {
            for (size_t i = bandStart; i < rects.size(); ++i) rects[i].setBottom(y);
        } else {
            bandStart = rects.size();
            for (const auto& [from, to] : runs) rects.emplace_back(from, y, to - from, 1);
        }
        std::swap(runs, above);
    }
    QRegion region;
    if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

}  // namespace vornic
