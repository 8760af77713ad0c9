#pragma once
// The pictures the library carries: a track and a thumb for each axis, shown until a skin is
// loaded, and a 16 x 15 toolbox picture for each class (design tools only).

#include <QImage>

#include "slider/SliderModel.h"

namespace dravex {

QImage DefaultTrackPicture(Axis axis);
QImage DefaultThumbPicture(Axis axis);
QImage ToolboxPicture(Axis axis);

}  // namespace dravex
