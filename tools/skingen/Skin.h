#pragma once
// The skin's art: every bitmap of the catalogue, drawn with QPainter.

#include <QImage>
#include <QString>

namespace vornic::skingen {

// The picture of one file of the skin catalogue; a null image for a name it does not know.
QImage DrawSkinFile(const QString& name);

}  // namespace vornic::skingen
