#pragma once
// The button pictures the window description carries itself (20 x 11, 24-bit), shown until a
// skin file replaces them.

#include <QImage>

#include "player/resources/PLDescription.h"

namespace vornic::resources {

// A null image for BuiltIn::None.
QImage BuiltInPicture(BuiltIn which);

}  // namespace vornic::resources
