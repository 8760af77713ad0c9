/*
 * Converts between twips and pixels with a ratio read from the primary screen at each call,
 * separately for the two axes, and places or measures widgets through it. Nothing is cached, so a
 * changed dpi takes effect on the next conversion.
 */
#include "platform/forms/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace vornic::forms {
namespace {

constexpr float kTwipsPerInch = 1440.0f;
constexpr float kDefaultTwipsPerPixel = 15.0f;

float TwipsPerPixel(bool horizontal) {
    // A plain QCoreApplication, or none at all, has no screens to ask.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen) return kDefaultTwipsPerPixel;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    // 96 dpi gives 1440 / 96 = 15, and 120 dpi gives 12.
    return dpi > 0 ? static_cast<float>(kTwipsPerInch / dpi) : kDefaultTwipsPerPixel;
}

}  // namespace

float TwipsPerPixelX() {
    return TwipsPerPixel(true);
}
float TwipsPerPixelY() {
    return TwipsPerPixel(false);
}

int TwipsToPixelsX(float twips) {
    // Rounds to the nearest pixel, halves away from zero: at 15 twips per pixel 22 gives 1, 23
    // gives 2 and -240 gives -16.
    return static_cast<int>(std::lround(twips / TwipsPerPixelX()));
}
int TwipsToPixelsY(float twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixelY()));
}
float PixelsToTwipsX(int pixels) {
    return static_cast<float>(pixels) * TwipsPerPixelX();
}
float PixelsToTwipsY(int pixels) {
    return static_cast<float>(pixels) * TwipsPerPixelY();
}

void PlaceInTwips(QWidget& widget, const TwipsRect& r) {
    // Width is rounded by itself, not from the right edge: left 7 and width 7 both become 0,
    // though an edge at 14 would round to 1.
    widget.setGeometry(TwipsToPixelsX(r.left), TwipsToPixelsY(r.top), TwipsToPixelsX(r.width),
                       TwipsToPixelsY(r.height));
}

void MoveInTwips(QWidget& widget, float left, float top) {
    widget.move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

TwipsRect TwipsGeometry(const QWidget& widget) {
    // A top-level window's place is its frame's; for a borderless window that is its corner.
    const QPoint at = widget.isWindow() ? widget.pos() : widget.geometry().topLeft();
    return {PixelsToTwipsX(at.x()), PixelsToTwipsY(at.y()), PixelsToTwipsX(widget.width()),
            PixelsToTwipsY(widget.height())};
}

}  // namespace vornic::forms
