#pragma once
// The skin's art: every bitmap of the catalogue, drawn with QPainter.

#include <QImage>
#include <QString>

namespace vornic::skingen {

// The picture of one file of the skin catalogue, `scale` times its size (2: the picture for
// screens with twice the pixels, "name@2x.bmp"); a null image for a name it does not know.
QImage DrawSkinFile(const QString& name, int scale = 1);

}  // namespace vornic::skingen
