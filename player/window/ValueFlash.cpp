/*
 * Draws a small panel with a title, a value and an optional bar, and takes it away again by a
 * timer. Flash stores the three parts and shows the panel, paintEvent draws from the stored parts
 * alone, and hide_ hides the widget when it runs out.
 */
#include "player/window/ValueFlash.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "platform/forms/Twips.h"
#include "player/resources/PLDescription.h"

namespace vornic {

namespace {

const QColor kBack(12, 16, 22, 235);
const QColor kFrame(108, 200, 236);
const QColor kTitleInk(150, 190, 210);
const QColor kValueInk(245, 248, 250);
const QColor kTrack(52, 62, 72);

QFont FontOf(double points, bool bold) {
    QFont font(QString::fromLatin1(resources::kFontFamily));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace

ValueFlash::ValueFlash(QWidget* face) : QWidget(face) {
    setObjectName(QStringLiteral("ValueFlash"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    forms::PlaceInTwips(*this, kPlace);
    hide_.setSingleShot(true);
    hide_.setInterval(kShownMs);
    connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void ValueFlash::Flash(const QString& title, const QString& value, std::optional<Bar> bar) {
    title_ = title;
    value_ = value;
    bar_ = bar;
    show();
    raise();
    update();
    // Starting a running timer begins its interval again, so a second Flash after 1000 ms keeps
    // the panel up until 2500 ms.
    hide_.start();
}

void ValueFlash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(kBack);
    painter.drawRoundedRect(box, 5, 5);

    const int margin = 5;
    const QRect inside = rect().adjusted(margin, 3, -margin, -margin);
    painter.setFont(FontOf(6.75, true));
    painter.setPen(kTitleInk);
    const int titleHeight = painter.fontMetrics().height();
    painter.drawText(QRect(inside.left(), inside.top(), inside.width(), titleHeight),
                     Qt::AlignHCenter | Qt::AlignTop, title_.toUpper());

    const int barHeight = bar_ ? 5 : 0;
    // The value is centred in what the title and the bar leave; a bar takes 8 pixels, 5 for itself
    // and 3 as a gap above it.
    const QRect valueRect(inside.left(), inside.top() + titleHeight, inside.width(),
                          inside.height() - titleHeight - barHeight - (bar_ ? 3 : 0));
    painter.setFont(FontOf(13, true));
    painter.setPen(kValueInk);
    painter.drawText(valueRect, Qt::AlignCenter, value_);

    if (!bar_) return;
    // QRect::bottom is the last row inside, one less than top plus height; the added 1 makes the
    // track end exactly at the inner edge.
    const QRectF track(inside.left(), inside.bottom() - barHeight + 1, inside.width(), barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTrack);
    painter.drawRoundedRect(track, 2, 2);
    const double f = std::clamp(bar_->fraction, 0.0, 1.0);
    QRectF fill = track;
    // On a track from 5 to 105 the middle is 55, so a fraction of 0.25 fills from 30 to 55 and
    // 0.75 from 55 to 80.
    if (bar_->fromMiddle) {
        const double middle = track.center().x();
        const double end = track.left() + f * track.width();
        fill.setLeft(std::min(middle, end));
        fill.setRight(std::max(middle, end));
        if (fill.width() < 2) fill.adjust(-1, 0, 1, 0);  // the centre shows as a notch
    } else {
        fill.setWidth(f * track.width());
    }
    painter.setBrush(kFrame);
    painter.drawRoundedRect(fill, 2, 2);
}

}  // namespace vornic
