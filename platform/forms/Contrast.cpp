#include "platform/forms/Contrast.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vornic::forms {
namespace {

double Channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

// A text colour and the colour it is drawn on, and which of them gives way first: a selection
// darkens (or lightens) behind its text rather than have its text turn to the other end.
struct TextOn {
    QPalette::ColorRole text;
    QPalette::ColorRole ground;
    bool groundGivesWay = false;
};
constexpr TextOn kTextOn[] = {
    {QPalette::WindowText, QPalette::Window},
    {QPalette::Text, QPalette::Base},
    {QPalette::Text, QPalette::AlternateBase},
    {QPalette::ButtonText, QPalette::Button},
    {QPalette::HighlightedText, QPalette::Highlight, true},
    {QPalette::ToolTipText, QPalette::ToolTipBase},
    {QPalette::PlaceholderText, QPalette::Base},
    {QPalette::Link, QPalette::Base},
    {QPalette::LinkVisited, QPalette::Base},
    {QPalette::Link, QPalette::Window},
    {QPalette::LinkVisited, QPalette::Window},
};

QPalette Readable(QPalette palette) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const TextOn& pair : kTextOn) {
            QColor text = palette.color(group, pair.text);
            QColor ground = palette.color(group, pair.ground);
            if (pair.groundGivesWay) ground = ReadableOn(ground, text);
            text = ReadableOn(text, ground);
            // Where even white or black would not read (white on a middling colour), the
            // ground gives way too.
            if (ContrastRatio(text, ground) < kTextContrastAim) ground = ReadableOn(ground, text);
            palette.setColor(group, pair.text, text);
            palette.setColor(group, pair.ground, ground);
        }
    }
    return palette;
}

// Makes the palette readable again after each change the theme makes.
class PaletteWatch : public QObject {
  public:
    using QObject::QObject;

    void Apply() {
        if (applying_) return;
        applying_ = true;
        const QPalette now = QApplication::palette();
        const QPalette readable = Readable(now);
        if (readable != now) QApplication::setPalette(readable);
        applying_ = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) Apply();
        return QObject::eventFilter(watched, event);
    }

  private:
    bool applying_ = false;
};

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& ink, const QColor& ground, double ratio) {
    if (ContrastRatio(ink, ground) >= ratio) return ink;
    // Away from the ground: up to white on a dark one, down to black on a light one, whichever
    // end stands out more.
    const QColor end = ContrastRatio(Qt::white, ground) >= ContrastRatio(Qt::black, ground)
                           ? QColor(Qt::white)
                           : QColor(Qt::black);
    const QColor hsl = ink.toHsl();
    const int step = end == QColor(Qt::white) ? 1 : -1;
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255; lightness += step) {
        const QColor moved =
            QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, ink.alpha()).toRgb();
        if (ContrastRatio(moved, ground) >= ratio) return moved;
    }
    return end;
}

void KeepTextReadable() {
    if (!qApp) return;
    // Made once, a child of the application and gone with it.
    static QPointer<PaletteWatch> watch;
    if (!watch) {
        watch = new PaletteWatch(qApp);
        qApp->installEventFilter(watch);
    }
    watch->Apply();
}

}  // namespace vornic::forms
