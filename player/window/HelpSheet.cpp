/*
 * Shows a sheet of key help over its parent widget, and gives the same content as one spoken text
 * through InWords. Open stores the content, covers the parent and starts watching the
 * application's events; a click in the window or a call to Close ends that. Painting and page
 * counting both call HelpSheetLayout::Of with the current content and size, so the pages counted
 * are the pages drawn. Only the content and the page number are kept between calls.
 */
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
// The space at the left and right; the top is 3 pixels less and the bottom 2 less.
constexpr int kPadding = 8;
constexpr int kNoteCellWidth = 30;
constexpr int kNoteRowHeight = 26;
constexpr int kTitleHeight = 14;
constexpr int kFooterHeight = 10;
// The control lines: their rows from this tall down to the lowest, in two to four columns.
constexpr int kTallestRow = 13;
// The layout divides by the row height, so this must stay above zero.
constexpr int kLowestRow = 10;
constexpr int kFewestColumns = 2;
constexpr int kMostColumns = 4;
constexpr int kKeysColumn = 92;

const QColor kBack(14, 18, 24);
const QColor kFrame(108, 200, 236);
const QColor kTitleInk(245, 248, 250);
const QColor kSoftInk(150, 190, 210);
const QColor kKeysInk(150, 214, 240);
const QColor kTextInk(222, 228, 234);
const QColor kWhiteKey(214, 219, 226);
const QColor kBlackKey(44, 50, 58);
// The inks for kWhiteKey and kBlackKey; a change to either shade has to keep its ink readable.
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

// The pairs are applied in turn to the whole text, so "PgUp / PgDn" becomes "Page Up and Page
// Down".
QString Said(QString text) {
    for (const auto& [shown, said] : kSaid)
        text.replace(QString::fromUtf8(shown), QString::fromUtf8(said));
    return text;
}

}  // namespace

// Title, note rows, controls and footer become sentences joined by full stops. A key Q with the
// note "C#" reads "Q plays C sharp".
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
    // Without focus of its own, the sheet leaves the keyboard with the widget that had it.
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// Works from the top down to the controls and from the bottom up to the footer; the controls get
// the height between. For a sheet 200 pixels high with two note rows, the controls start at 78 and
// the footer at 184, which leaves 104 pixels for lines.
HelpSheetLayout HelpSheetLayout::Of(const HelpSheetContent& content, QSize sheet) {
    HelpSheetLayout layout;
    const QRect inside =
        QRect(QPoint(0, 0), sheet).adjusted(kPadding, kPadding - 3, -kPadding, -kPadding + 2);
    layout.titleTop = inside.top();
    layout.noteRowsTop = layout.titleTop + kTitleHeight + 3;
    const int controlsTop =
        layout.noteRowsTop + static_cast<int>(content.noteRows.size()) * kNoteRowHeight + 4;
    layout.footerTop = inside.bottom() + 1 - kFooterHeight;
    // A sheet too low for its content gives a height of 0 rather than a negative one.
    layout.controls = QRect(inside.left(), controlsTop, inside.width(),
                            std::max(0, layout.footerTop - 2 - controlsTop));
    const int lines = static_cast<int>(content.controls.size());
    // The roomiest arrangement that holds every line; else the densest, a page at a time.
    bool fits = false;
    // Row height shrinks before a column is added. In 104 pixels, 20 lines fail at 13, 12 and 11
    // pixels in two columns (16, 16 and 18 places) and fit at 10. When nothing fits, the last
    // values tried remain: four columns of the lowest rows.
    for (int columns = kFewestColumns; columns <= kMostColumns && !fits; ++columns)
        for (int row = kTallestRow; row >= kLowestRow && !fits; --row) {
            layout.columns = columns;
            layout.rowHeight = row;
            fits = columns * (layout.controls.height() / row) >= lines;
        }
    // At least one row, so that perPage below is never zero, even with no height at all.
    const int rows = std::max(1, layout.controls.height() / layout.rowHeight);
    // When all the lines fit they are shared evenly, 17 lines in two columns as 9 and 8; otherwise
    // each column is filled. In 104 pixels, 50 lines make a page of 40 and a page of 10.
    const int perColumn = fits ? std::max(1, (lines + layout.columns - 1) / layout.columns) : rows;
    const int perPage = perColumn * layout.columns;
    const int columnWidth = layout.controls.width() / layout.columns;
    // At most two fifths of a column for the keys, so a narrow column keeps room for the
    // description: 200 pixels give 80.
    layout.keysWidth = std::min(kKeysColumn, columnWidth * 2 / 5);
    for (int i = 0; i < lines; ++i) {
        if (i % perPage == 0) layout.pages.emplace_back();
        const int onPage = i % perPage;
        layout.pages.back().push_back(
            QRect(layout.controls.left() + onPage / perColumn * columnWidth,
                  layout.controls.top() + onPage % perColumn * layout.rowHeight, columnWidth - 4,
                  layout.rowHeight));
    }
    // There is at least one page even without controls, which paintEvent relies on when it clamps
    // and indexes the page.
    if (layout.pages.empty()) layout.pages.emplace_back();
    return layout;
}

int HelpSheet::Pages() const {
    return static_cast<int>(HelpSheetLayout::Of(content_, size()).pages.size());
}

bool HelpSheet::NextPage() {
    // On the last page nothing changes and the caller gets false; the pages do not wrap round.
    if (page_ + 1 >= Pages()) return false;
    ++page_;
    update();
    return true;
}

void HelpSheet::Open(const HelpSheetContent& content) {
    content_ = content;
    page_ = 0;
    if (QWidget* face = parentWidget())
        setGeometry(face->rect().adjusted(kInset, kInset, -kInset, -kInset));
    // Filtering on the application object lets the sheet see clicks meant for other widgets before
    // they arrive. A second Open while the sheet shows only replaces the content and returns to
    // the first page.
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
        // Qt reports the second press of a quick pair as a double click, so both kinds are caught.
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
    // The half pixels centre the one-pixel outline on whole pixels, which keeps it sharp with
    // antialiasing on.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    const HelpSheetLayout layout = HelpSheetLayout::Of(content_, size());
    // Must match the margins in HelpSheetLayout::Of, or the title and note cells no longer line up
    // with the controls.
    const QRect inside = rect().adjusted(kPadding, kPadding - 3, -kPadding, -kPadding + 2);
    const QRect title(inside.left(), layout.titleTop, inside.width(), kTitleHeight);
    painter.setFont(FontOf(8.5, true));
    painter.setPen(kTitleInk);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, content_.title);
    painter.setFont(FontOf(6.75));
    painter.setPen(kSoftInk);
    const int pages = static_cast<int>(layout.pages.size());
    painter.drawText(title, Qt::AlignRight | Qt::AlignVCenter,
                     pages > 1 ? QStringLiteral("page %1 of %2: its key turns the page, any other "
                                                "key or click closes it")
                                     .arg(page_ + 1)
                                     .arg(pages)
                               : QStringLiteral("any key or click closes this sheet"));

    // The note keys, one cell a key, shaded like the key it plays.
    int y = layout.noteRowsTop;
    for (const auto& row : content_.noteRows) {
        int x = inside.left();
        // A long row gets narrower cells: 12 keys in 300 pixels take 25 each instead of 30. The
        // lower bound of 1 avoids dividing by zero for an empty row.
        const int cell = std::min<int>(
            kNoteCellWidth, inside.width() / std::max<int>(1, static_cast<int>(row.size())));
        for (const HelpSheetContent::NoteKey& key : row) {
            const QRectF box(x + 0.5, y + 0.5, cell - 2, kNoteRowHeight - 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(key.black ? kBlackKey : kWhiteKey);
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(key.black ? kOnBlack : kOnWhite);
            painter.setFont(FontOf(8.5, true));
            // The key's name sits 9 pixels above the bottom of its box, leaving the strip below
            // for the note's name.
            painter.drawText(box.adjusted(0, 0, 0, -9), Qt::AlignHCenter | Qt::AlignBottom,
                             key.key);
            painter.setFont(FontOf(6));
            painter.drawText(box.adjusted(0, 0, 0, -1), Qt::AlignHCenter | Qt::AlignBottom,
                             key.note);
            x += cell;
        }
        y += kNoteRowHeight;
    }

    // The control keys of this page, in their columns; a line too long for its place is cut
    // short with an ellipsis rather than drawn over its neighbour.
    const double points = layout.rowHeight >= 12 ? 7 : 6.25;
    // The page number is clamped because a change of size since the last turn can leave fewer
    // pages.
    const std::vector<QRect>& lines =
        layout.pages[static_cast<size_t>(std::clamp(page_, 0, pages - 1))];
    // Every page before the last is full, so the first page's length gives the offset: on the
    // second page of 40-line pages, drawing starts at control 40.
    const size_t first = static_cast<size_t>(std::clamp(page_, 0, pages - 1)) *
                         (layout.pages.empty() ? 0 : layout.pages.front().size());
    for (size_t i = 0; i < lines.size() && first + i < content_.controls.size(); ++i) {
        const HelpSheetContent::Control& control = content_.controls[first + i];
        const QRect place = lines[i];
        const QRect keys(place.left(), place.top(), layout.keysWidth, place.height());
        const QRect what(place.left() + layout.keysWidth, place.top(),
                         place.width() - layout.keysWidth, place.height());
        painter.setFont(FontOf(points, true));
        painter.setPen(kKeysInk);
        // Cut 2 pixels short of its column so the keys do not touch the description.
        painter.drawText(
            keys, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(control.keys, Qt::ElideRight, keys.width() - 2));
        painter.setFont(FontOf(points));
        painter.setPen(kTextInk);
        painter.drawText(
            what, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(control.what, Qt::ElideRight, what.width()));
    }

    painter.setFont(FontOf(6.75));
    painter.setPen(kSoftInk);
    painter.drawText(QRect(inside.left(), layout.footerTop, inside.width(), kFooterHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, content_.footer);
}

}  // namespace vornic
