#pragma once
// Twips: 1/1440 inch, the unit of every place and size on the windows. 15 twips make a pixel
// at 96 dpi; on other screens the ratio follows the screen's logical dpi.

class QWidget;

namespace vornic::forms {

// Twips per pixel of the primary screen (15 when there is no screen).
float TwipsPerPixelX();
float TwipsPerPixelY();

int TwipsToPixelsX(float twips);
int TwipsToPixelsY(float twips);
float PixelsToTwipsX(int pixels);
float PixelsToTwipsY(int pixels);

struct TwipsRect {
    float left = 0, top = 0, width = 0, height = 0;
};

// Places a child widget (or a window, in screen coordinates) in twips.
void PlaceInTwips(QWidget& widget, const TwipsRect& rect);
void MoveInTwips(QWidget& widget, float left, float top);
TwipsRect TwipsGeometry(const QWidget& widget);

}  // namespace vornic::forms
