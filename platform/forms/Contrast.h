#pragma once
// Text that reads on what it is drawn on, whatever the desktop's theme: the contrast of two
// colours as the web's accessibility guidelines measure it, a colour moved just far enough to
// reach it, and the application's palette kept to it.

#include <QColor>

namespace vornic::forms {

// The guidelines' floor for text: 4.5 to 1.
inline constexpr double kTextContrast = 4.5;
// What a colour moved to reach it aims at: a little above, so that it stays above however the
// screen renders it.
inline constexpr double kTextContrastAim = 4.6;

// From 1 (the same colour) to 21 (black on white), either way round.
double ContrastRatio(const QColor& a, const QColor& b);

// `ink` itself when it reads on `ground` at `ratio`, else the colour of its hue that is nearest
// to it and does: lighter on a dark ground, darker on a light one (white or black at the most).
QColor ReadableOn(const QColor& ink, const QColor& ground, double ratio = kTextContrastAim);

// Every text colour of the application's palette (window, base, button, selection, tooltip and
// link texts, of the active and the inactive windows) reads on the colour it is drawn on: the
// menus, the message boxes and the dialogs under a dark theme too. Applied now and again
// whenever the desktop's theme changes the palette; the disabled colours stay as they are.
void KeepTextReadable();

}  // namespace vornic::forms
