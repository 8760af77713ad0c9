#include "player/resources/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vornic::resources {

// A dark rounded tile holding a piano octave with one lit key, the program's own look.
QImage ProgramIconImage() {
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient body(0, 0, 0, 32);
    body.setColorAt(0, QColor(70, 78, 92));
    body.setColorAt(1, QColor(26, 30, 37));
    p.setPen(QPen(QColor(12, 14, 17), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

    // Four white keys with three black keys between them.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int keysTop = 9, keysBottom = 27, left = 5, keyWidth = 6;
    for (int k = 0; k < 4; ++k) {
        const QRect key(left + k * (keyWidth + 0), keysTop, keyWidth - 1, keysBottom - keysTop);
        p.fillRect(key, k == 2 ? QColor(108, 200, 236) : QColor(236, 240, 245));
    }
    for (int k = 1; k < 4; ++k)
        p.fillRect(QRect(left + k * keyWidth - 3, keysTop, 4, 11), QColor(20, 22, 26));
    // The lamp strip of the face above the keys.
    p.fillRect(QRect(5, 5, 23, 2), QColor(108, 200, 236));
    p.end();
    return icon;
}

}  // namespace vornic::resources
