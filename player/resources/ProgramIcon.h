#pragma once
// The program's icon, 32 x 32 pixels.

#include <QImage>

namespace vornic::resources {

QImage ProgramIconImage();

}  // namespace vornic::resources
