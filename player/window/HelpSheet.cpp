#include "player/window/HelpSheet.h"

#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "player/resources/PLDescription.h"

namespace vornic {

namespace {

// Inside the window's rounded outline, in pixels from each edge.
constexpr int kInset = 6;
constexpr int kPadding = 8;
constexpr int kNoteCellWidth = 30;
constexpr int kNoteRowHeight = 26;
constexpr int kControlRowHeight = 13;
constexpr int kKeysColumn = 92;

const QColor kBack(14, 18, 24);
const QColor kFrame(108, 200, 236);
const QColor kTitleInk(245, 248, 250);
const QColor kSoftInk(150, 190, 210);
const QColor kKeysInk(150, 214, 240);
const QColor kTextInk(222, 228, 234);
const QColor kWhiteKey(214, 219, 226);
const QColor kBlackKey(44, 50, 58);
const QColor kOnWhite(20, 24, 30);
const QColor kOnBlack(236, 240, 244);

QFont FontOf(double points, bool bold = false) {
    QFont font(QString::fromLatin1(resources::kFontFamily));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The sheet's short names of keys, and its signs, as they are said.
constexpr std::pair<const char*, const char*> kSaid[] = {
    {"PgUp", "Page Up"}, {"PgDn", "Page Down"}, {"Ins", "Insert"},    {"Del", "Delete"},
    {"Esc", "Escape"},   {" / ", " and "},      {" \u2013 ", " to "}, {"    ", ". "},
};

QString Said(QString text) {
    for (const auto& [shown, said] : kSaid)
        text.replace(QString::fromUtf8(shown), QString::fromUtf8(said));
    return text;
}

}  // namespace

QString InWords(const HelpSheetContent& content) {
    QStringList parts{content.title};
    for (const auto& row : content.noteRows) {
        QStringList keys;
        for (const HelpSheetContent::NoteKey& key : row)
            keys << Said(key.key) + QStringLiteral(" plays ") +
                        QString(key.note).replace(QLatin1Char('#'), QStringLiteral(" sharp"));
        parts << keys.join(QStringLiteral(", "));
    }
    for (const HelpSheetContent::Control& line : content.controls)
        parts << Said(line.keys + QStringLiteral(": ") + line.what);
    if (!content.footer.isEmpty()) parts << Said(content.footer);
    return parts.join(QStringLiteral(". "));
}

HelpSheet::HelpSheet(QWidget* face) : QWidget(face) {
    setObjectName(QStringLiteral("HelpSheet"));
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void HelpSheet::Open(const HelpSheetContent& content) {
    content_ = content;
    if (QWidget* face = parentWidget())
        setGeometry(face->rect().adjusted(kInset, kInset, -kInset, -kInset));
    if (!isVisible()) qApp->installEventFilter(this);
    show();
    raise();
    update();
}

void HelpSheet::Close() {
    if (!isVisible()) return;
    qApp->removeEventFilter(this);
    hide();
}

bool HelpSheet::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A click anywhere on the window closes the sheet and does nothing else.
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && widget->window() == window()) {
                Close();
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void HelpSheet::mousePressEvent(QMouseEvent* event) {
    event->accept();
    Close();
}

void HelpSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFrame, 1));
    painter.setBrush(kBack);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    const QRect inside = rect().adjusted(kPadding, kPadding - 3, -kPadding, -kPadding + 2);
    int y = inside.top();

    painter.setFont(FontOf(8.5, true));
    painter.setPen(kTitleInk);
    const int titleHeight = painter.fontMetrics().height();
    painter.drawText(QRect(inside.left(), y, inside.width(), titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, content_.title);
    painter.setFont(FontOf(6.75));
    painter.setPen(kSoftInk);
    painter.drawText(QRect(inside.left(), y, inside.width(), titleHeight),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("any key or click closes this sheet"));
    y += titleHeight + 3;

    // The note keys, one cell a key, shaded like the key it plays.
    for (const auto& row : content_.noteRows) {
        int x = inside.left();
        const int cell = std::min<int>(
            kNoteCellWidth, inside.width() / std::max<int>(1, static_cast<int>(row.size())));
        for (const HelpSheetContent::NoteKey& key : row) {
            const QRectF box(x + 0.5, y + 0.5, cell - 2, kNoteRowHeight - 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(key.black ? kBlackKey : kWhiteKey);
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(key.black ? kOnBlack : kOnWhite);
            painter.setFont(FontOf(8.5, true));
            painter.drawText(box.adjusted(0, 0, 0, -9), Qt::AlignHCenter | Qt::AlignBottom,
                             key.key);
            painter.setFont(FontOf(6));
            painter.drawText(box.adjusted(0, 0, 0, -1), Qt::AlignHCenter | Qt::AlignBottom,
                             key.note);
            x += cell;
        }
        y += kNoteRowHeight;
    }
    y += 4;

    // The control keys in two columns.
    const auto& controls = content_.controls;
    const int perColumn = static_cast<int>((controls.size() + 1) / 2);
    const int columnWidth = inside.width() / 2;
    for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
        const int column = i / std::max(1, perColumn);
        const int x = inside.left() + column * columnWidth;
        const int rowTop = y + (i % std::max(1, perColumn)) * kControlRowHeight;
        painter.setFont(FontOf(7, true));
        painter.setPen(kKeysInk);
        painter.drawText(QRect(x, rowTop, kKeysColumn, kControlRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, controls[i].keys);
        painter.setFont(FontOf(7));
        painter.setPen(kTextInk);
        painter.drawText(
            QRect(x + kKeysColumn, rowTop, columnWidth - kKeysColumn - 4, kControlRowHeight),
            Qt::AlignLeft | Qt::AlignVCenter, controls[i].what);
    }

    painter.setFont(FontOf(6.75));
    painter.setPen(kSoftInk);
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignBottom, content_.footer);
}

}  // namespace vornic
