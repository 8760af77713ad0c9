/*
 * Turns Qt's mouse, key and button events into signals that carry a control's index, and draws the
 * simple controls itself. Mouse input takes one path: a handler has MouseArgsOf translate the
 * event into button and shift codes and twips, then emits the result. Drawing takes another: a
 * setter stores its value and asks for a repaint, and paintEvent reads what was stored. The list
 * box and the push button build on Qt's own widgets, so they repeat the index and the signals. In
 * the list, the selected entry and Qt's current entry are kept apart, because the current entry
 * tells a screen reader where the focus is.
 */
#include "platform/forms/Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/forms/Accessible.h"

namespace vornic::forms {
namespace {

int ButtonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// The codes add up: left and right held together give 1 + 2 = 3.
int ButtonsCode(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

}  // namespace

void UseSmoothScaling(QPainter& painter, const QImage& picture) {
    // Scaled by a factor that is not whole, a picture keeps its rows and columns even only when
    // it is filtered.
    const qreal scale = painter.device()->devicePixelRatioF() / picture.devicePixelRatio();
    // A picture of ratio 1 on a screen of ratio 1.5 gives 1.5 and is filtered; on a screen of
    // ratio 2 it gives 2 and keeps its hard pixel edges. The hint stays set on the painter for
    // whatever is drawn next.
    if (scale != std::floor(scale)) painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// A press or release is about the one button that changed. Qt names no such button for a move, so
// a move has to pass heldButtons as true or its button would be 0.
MouseArgs MouseArgsOf(const QMouseEvent& event, bool heldButtons) {
    const QPointF at = event.position();
    return {heldButtons ? ButtonsCode(event.buttons()) : ButtonCode(event.button()),
            ShiftStateOf(event.modifiers()), static_cast<float>(at.x()) * TwipsPerPixelX(),
            static_cast<float>(at.y()) * TwipsPerPixelY()};
}

// --- Control ---

Control::Control(QWidget* parent, int index) : QWidget(parent), index_(index) {}

// The base handler is left out on purpose in all three mouse handlers: QWidget's would ignore the
// event, and Qt would then offer it to the parent as well.
void Control::mousePressEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event, false);
    emit MouseDown(index_, a.button, a.shift, a.x, a.y);
}

void Control::mouseMoveEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event, true);
    emit MouseMove(index_, a.button, a.shift, a.x, a.y);
}

void Control::mouseReleaseEvent(QMouseEvent* event) {
    const MouseArgs a = MouseArgsOf(*event, false);
    emit MouseUp(index_, a.button, a.shift, a.x, a.y);
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the position is tested: dragging off the control before letting go cancels the click. Click
    // comes after MouseUp, the order Press keeps too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click(index_);
}

QString Control::AccessibleName() const {
    return accessibleName().isEmpty() ? toolTip() : accessibleName();
}

void Control::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    QAccessible::State changed;
    // This marks which part of the state changed, not its new value, so it is true for unchecking
    // as well.
    changed.checked = true;
    TellStateChanged(*this, changed);
    // Only a control that becomes checked is spoken; the one that is unchecked stays quiet.
    if (checked && announced_) Announce(window(), AccessibleName());
}

void Control::Press() {
    constexpr int kLeft = 1;
    emit MouseDown(index_, kLeft, 0, 0, 0);
    emit MouseUp(index_, kLeft, 0, 0, 0);
    emit Click(index_);
}

// --- Image ---

void Image::SetPicture(const QImage& picture) {
    picture_ = picture;
    // A picture drawn for a denser screen takes its size in logical pixels.
    if (!picture_.isNull()) resize(picture_.deviceIndependentSize().toSize());
    // Resizing to the same size repaints nothing, so a new picture of equal size needs this.
    update();
}

// The size is kept, so the place goes on taking the mouse.
void Image::ClearPicture() {
    picture_ = QImage();
    update();
}

void Image::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    UseSmoothScaling(painter, picture_);
    painter.drawImage(0, 0, picture_);
}

// --- Label ---

void Label::SetCaption(const QString& caption) {
    // Setting the same caption again must not make a screen reader repeat it.
    if (caption == caption_) return;
    caption_ = caption;
    update();
    TellNameChanged(*this);
    if (IsAnnounced()) Announce(window(), AccessibleName());
}

QString Label::AccessibleName() const {
    if (!accessibleName().isEmpty()) return accessibleName();
    return title_.isEmpty() ? caption_ : title_ + QStringLiteral(": ") + caption_;
}

void Label::SetAlignment(Qt::Alignment horizontal) {
    // Only the horizontal part is kept, because paintEvent adds the vertical one (top) itself.
    alignment_ = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

void Label::SetForeColor(const QColor& colour) {
    foreColor_ = colour;
    update();
}

void Label::SetBackColor(const QColor& colour) {
    backColor_ = colour;
    update();
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (backColor_.isValid()) painter.fillRect(rect(), backColor_);
    painter.setFont(font());
    painter.setPen(foreColor_);
    painter.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignTop | Qt::TextSingleLine),
                     caption_);
}

// --- Shape ---

Shape::Shape(QWidget* parent, int index) : Control(parent, index) {
    // The mouse goes to whatever lies beneath the shape.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::SetBorder(const QColor& colour, int widthPixels) {
    border_ = colour;
    borderWidth_ = std::max(0, widthPixels);
    update();
}

void Shape::SetFill(const QColor& colour) {
    fill_ = colour;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the path is drawn in by half the border to keep the border
    // inside the widget. With a border of 3, a 40 by 20 widget gets a box of 37 by 17 and a corner
    // radius of 17 / 4 = 4.25.
    const qreal inset = borderWidth_ / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Corners rounded by a quarter of the shorter side.
    const qreal radius = std::max<qreal>(1.0, std::min(box.width(), box.height()) / 4.0);
    // A width of 0 needs no pen at all: Qt draws a pen of width 0 as a line one pixel wide.
    painter.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
    painter.setBrush(fill_.isValid() ? QBrush(fill_) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, radius, radius);
}

// --- Line ---

Line::Line(QWidget* parent, int index) : Control(parent, index) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An etched rule: nothing a screen reader needs to say.
    SetDecorative(*this);
}

void Line::SetPoints(float x1, float y1, float x2, float y2) {
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
    Relayout();
}

void Line::SetPen(const QColor& colour, int widthPixels) {
    colour_ = colour;
    width_ = std::max(1, widthPixels);
    Relayout();
}

// The widget's place follows from the end points, with a margin of the line's width on each side.
// A line of width 2 from pixel (10, 5) to (50, 5) gets its corner at (8, 3) and a size of 45 by 5.
// paintEvent then draws from (3, 3) to (43, 3) inside it, which fills the parent's rows 5 and 6.
void Line::Relayout() {
    const int l = std::min(TwipsToPixelsX(x1_), TwipsToPixelsX(x2_)) - width_;
    const int t = std::min(TwipsToPixelsY(y1_), TwipsToPixelsY(y2_)) - width_;
    const int r = std::max(TwipsToPixelsX(x1_), TwipsToPixelsX(x2_)) + width_;
    const int b = std::max(TwipsToPixelsY(y1_), TwipsToPixelsY(y2_)) + width_;
    setGeometry(l, t, r - l + 1, b - t + 1);
    // A change of colour alone leaves the geometry as it was, which would repaint nothing.
    update();
}

void Line::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(colour_, width_);
    // Qt's default cap would run half the width past each end point.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const QPoint origin = pos();
    // The line covers its own pixel row and, when wider, the rows below it: a pen is centred
    // on its path, so the path runs half the width below the row's top edge.
    const qreal shift = width_ / 2.0;
    painter.drawLine(
        QPointF(TwipsToPixelsX(x1_) - origin.x() + shift, TwipsToPixelsY(y1_) - origin.y() + shift),
        QPointF(TwipsToPixelsX(x2_) - origin.x() + shift,
                TwipsToPixelsY(y2_) - origin.y() + shift));
}

// --- PictureBox ---

PictureBox::PictureBox(QWidget* parent, int index) : Control(parent, index) {
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::SetBackColor(const QColor& colour) {
    back_ = colour;
    update();
}

void PictureBox::SetBorderColor(const QColor& colour) {
    border_ = colour;
    update();
}

void PictureBox::SetFocusMarkColor(const QColor& colour) {
    focusMark_ = colour;
    update();
}

bool PictureBox::event(QEvent* event) {
    // Tab and Backtab are keys like any other here, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // QWidget::event would try to move the focus before it called keyPressEvent, so the
            // key is handed over directly and the base never sees it.
            keyPressEvent(key);
            return true;
        }
    }
    return Control::event(event);
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event);
    // Accepted after the handlers have run, whatever they set on the event, so the key does not go
    // on to the parent.
    event->accept();
}

void PictureBox::keyReleaseEvent(QKeyEvent* event) {
    emit KeyUp(event);
    event->accept();
}

void PictureBox::focusInEvent(QFocusEvent* event) {
    Control::focusInEvent(event);
    update();
}

void PictureBox::focusOutEvent(QFocusEvent* event) {
    Control::focusOutEvent(event);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), back_);
    if (border_.isValid()) {
        painter.setPen(border_);
        // An outline one pixel wide covers one pixel more than its rectangle's width and height.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (focusMark_.isValid() && hasFocus())
        painter.fillRect(rect().adjusted(2, 2, -2, -2), focusMark_);
}

// --- ListBox ---

ListBox::ListBox(QWidget* parent, int index) : QListWidget(parent), index_(index) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
}

void ListBox::AddItem(const QString& text) {
    addItem(text);
}

QString ListBox::List(int entry) const {
    const QListWidgetItem* it = item(entry);
    return it ? it->text() : QString();
}

// Reads the selection and not the current entry, which a list without the focus may not have.
int ListBox::ListIndex() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

bool ListBox::SetListIndex(int entry) {
    if (entry < -1 || entry >= count()) return false;
    if (entry == -1) {
        clearSelection();
        // Clearing the selection leaves the current entry in place, so it is dropped separately.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return true;
    }
    const QModelIndex at = model()->index(entry, 0);
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    // Only a list with the keyboard focus has a current entry: a screen reader takes the
    // current entry of a list for where the focus is.
    if (hasFocus()) selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    // Selecting alone does not scroll, and without the focus no current entry is set that would.
    scrollTo(at);
    return true;
}

QString ListBox::Text() const {
    return List(ListIndex());
}

// The match is exact, case included, and the first of several equal texts wins.
bool ListBox::SetText(const QString& text) {
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == text) return SetListIndex(i);
    return false;
}

void ListBox::SetColors(const QColor& back, const QColor& text) {
    QPalette p = palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Text, text);
    setPalette(p);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    // The base goes first so that the selection is already updated when a handler asks for
    // ListIndex.
    QListWidget::mousePressEvent(event);
    const MouseArgs a = MouseArgsOf(*event, false);
    emit MouseDown(index_, a.button, a.shift, a.x, a.y);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    const MouseArgs a = MouseArgsOf(*event, false);
    emit MouseUp(index_, a.button, a.shift, a.x, a.y);
    if (event->button() == Qt::LeftButton) emit Click(index_);
}

// Only the current entry is dropped; the selection stays, so ListIndex gives the same answer while
// the list is hidden.
void ListBox::hideEvent(QHideEvent* event) {
    // The entry the mouse chose was current; hidden, the list has none (see SetListIndex).
    if (!hasFocus())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QListWidget::hideEvent(event);
}

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // A list the keys step while the focus stays elsewhere (hidden, or shown but not focused)
    // must not tell a screen reader that the focus moved to its entry: the screen reader would
    // follow it off the keys, to an entry that may not even be on the screen.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

// --- CommandButton ---

CommandButton::CommandButton(QWidget* parent, int index) : QPushButton(parent), index_(index) {
    // Qt's clicked also covers the keyboard and click(), which Form calls on its default button
    // for Enter, so those reach Click too.
    connect(this, &QPushButton::clicked, this, [this] { emit Click(index_); });
}

}  // namespace vornic::forms
