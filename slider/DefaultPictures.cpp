/*
 * Paints the built-in pictures in code, so no image file is needed. Track and Thumb draw a piece
 * lying on its side, with its length along the travel; the public functions pass them pixel sizes
 * from the axis traits, and Turned stands the result up for the vertical axis. The toolbox picture
 * is painted directly for each axis.
 */
#include "slider/DefaultPictures.h"

#include <QPainter>

namespace dravex {

namespace {

// Pictures are drawn for the horizontal slider and turned for the vertical one, so the two
// classes look alike along their own axis.
QImage Turned(const QImage& image, Axis axis) {
    if (axis == Axis::Horizontal) return image;
    // The turn is clockwise: the left end becomes the top and the light upper edge becomes the
    // right one. The conversion keeps RGB888 on both axes.
    return image.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_RGB888);
}

QImage Track(int length, int thickness, QColor base) {
    QImage img(length, thickness, QImage::Format_RGB888);
    QPainter p(&img);
    p.fillRect(img.rect(), base);
    // Fine stripes along the track.
    for (int y = 0; y < thickness; y += 2) p.fillRect(0, y, length, 1, base.darker(125));
    // The groove the thumb runs in.
    int mid = thickness / 2;
    // With a thickness of 18, mid is 9 and the groove takes rows 8 to 10, stopping 2 pixels short
    // of each end.
    p.fillRect(2, mid - 1, length - 4, 1, QColor(20, 22, 28));
    p.fillRect(2, mid, length - 4, 1, QColor(8, 9, 12));
    p.fillRect(2, mid + 1, length - 4, 1, base.lighter(140));
    p.setPen(base.lighter(150));
    p.drawLine(0, 0, length - 1, 0);
    p.setPen(base.darker(200));
    p.drawLine(0, thickness - 1, length - 1, thickness - 1);
    return img;
}

QImage Thumb(int length, int thickness) {
    QImage img(length, thickness, QImage::Format_RGB888);
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(168, 168, 172));
    // Ribs across the direction of travel.
    for (int x = 3; x < length - 3; x += 3) {
        // With a length of 22 the dark lines start at column 3 and end at 18; the last light one,
        // on 19, stays clear of the edge.
        p.fillRect(x, 2, 1, thickness - 4, QColor(110, 110, 116));
        p.fillRect(x + 1, 2, 1, thickness - 4, QColor(214, 214, 218));
    }
    p.setPen(QColor(236, 236, 240));
    p.drawLine(0, 0, length - 1, 0);
    p.drawLine(0, 0, 0, thickness - 1);
    p.setPen(QColor(72, 72, 78));
    p.drawLine(length - 1, 0, length - 1, thickness - 1);
    p.drawLine(0, thickness - 1, length - 1, thickness - 1);
    return img;
}

}  // namespace

QImage DefaultTrackPicture(Axis axis) {
    const AxisTraits& t = TraitsOf(axis);
    if (axis == Axis::Horizontal)
        return Track(t.trackWidthPx, t.trackHeightPx, QColor(52, 60, 78));  // dark blue-grey
    // Length and thickness go in swapped: a 22 x 117 track is drawn as 117 x 22, then turned.
    return Turned(Track(t.trackHeightPx, t.trackWidthPx, QColor(58, 58, 60)), axis);  // dark grey
}

QImage DefaultThumbPicture(Axis axis) {
    const AxisTraits& t = TraitsOf(axis);
    if (axis == Axis::Horizontal) return Thumb(t.thumbWidthPx, t.thumbHeightPx);
    return Turned(Thumb(t.thumbHeightPx, t.thumbWidthPx), axis);
}

QImage ToolboxPicture(Axis axis) {
    QImage img(16, 15, QImage::Format_RGB888);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    if (axis == Axis::Horizontal) {
        p.fillRect(1, 6, 14, 3, QColor(52, 60, 78));
        p.fillRect(5, 3, 4, 9, QColor(128, 128, 132));
    } else {
        p.fillRect(6, 1, 3, 13, QColor(58, 58, 60));
        p.fillRect(3, 5, 9, 4, QColor(128, 128, 132));
    }
    return img;
}

}  // namespace dravex
