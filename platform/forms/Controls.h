#pragma once
// The controls a form holds, each placed in twips: images, labels, shapes, lines, picture
// boxes, list boxes and push buttons. Controls of a control array carry their index, and every
// event passes it on (-1 for a control outside an array), so one handler serves the array.

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "platform/forms/Twips.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace vornic::forms {

// The mouse arguments of the events: button 1 left, 2 right, 4 middle (for a move: the buttons
// held, added together); shift 1 Shift, 2 Ctrl, 4 Alt; X and Y in twips in the receiver.
struct MouseArgs {
    int button = 0;
    int shift = 0;
    float x = 0;
    float y = 0;
};
MouseArgs MouseArgsOf(const QMouseEvent& event, bool heldButtons);
int ShiftStateOf(Qt::KeyboardModifiers modifiers);
// Pictures drawn on a screen whose scale factor is not a whole multiple of the picture's own
// (1.25 or 1.5) are filtered, so that their rows and columns stay even.
void UseSmoothScaling(QPainter& painter, const QImage& picture);

// What every control of its own drawing shares: an index, a place in twips, mouse events.
class Control : public QWidget {
    Q_OBJECT
  public:
    explicit Control(QWidget* parent, int index = -1);

    int Index() const { return index_; }
    TwipsRect Geometry() const { return TwipsGeometry(*this); }
    void Place(const TwipsRect& rect) { PlaceInTwips(*this, rect); }
    void Move(float left, float top) { MoveInTwips(*this, left, top); }

    // How a screen reader sees the control (see platform/forms/Accessible.h): the role given
    // here, or the one of its kind.
    void SetAccessibleRole(QAccessible::Role role) { role_ = role; }
    QAccessible::Role AccessibleRole() const { return role_ ? *role_ : KindRole(); }
    // The name a screen reader says: the accessible name, else what the kind shows (a label's
    // caption), else the tooltip.
    virtual QString AccessibleName() const;
    // A control that is on or off (a radio button): its state. A change is told to a screen
    // reader, and announced (its name said) when the control is announced.
    void SetCheckable(bool checkable) { checkable_ = checkable; }
    bool IsCheckable() const { return checkable_; }
    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }
    // The control's changes are announced (see Announce in platform/forms/Accessible.h): a
    // label's new caption, a choice that becomes checked, each said by the control's name.
    void SetAnnounced(bool announced) { announced_ = announced; }
    bool IsAnnounced() const { return announced_; }
    // A press from a screen reader: what a left click at the control's corner does (button
    // down, button up, Click).
    void Press();

  signals:
    void MouseDown(int index, int button, int shift, float x, float y);
    void MouseMove(int index, int button, int shift, float x, float y);
    void MouseUp(int index, int button, int shift, float x, float y);
    // A left press and release inside the control.
    void Click(int index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    virtual QAccessible::Role KindRole() const { return QAccessible::Client; }

  private:
    int index_;
    std::optional<QAccessible::Role> role_;
    bool checkable_ = false;
    bool checked_ = false;
    bool announced_ = false;
};

// Shows a picture unscaled at its corner and takes the picture's size. Without a picture it
// shows nothing (the form's art is seen) but still takes the mouse at its place.
class Image : public Control {
    Q_OBJECT
  public:
    using Control::Control;
    void SetPicture(const QImage& picture);
    void ClearPicture();
    const QImage& Picture() const { return picture_; }
    bool HasPicture() const { return !picture_.isNull(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    QAccessible::Role KindRole() const override { return QAccessible::Graphic; }

  private:
    QImage picture_;
};

// A caption on a transparent background (or an opaque one, when a back colour is set).
class Label : public Control {
    Q_OBJECT
  public:
    using Control::Control;
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetAlignment(Qt::Alignment horizontal);
    void SetForeColor(const QColor& colour);
    void SetBackColor(const QColor& colour);  // invalid colour: transparent
    // What the caption shows, said before it to a screen reader ("Instrument: Violin").
    void SetAccessibleTitle(const QString& title) { title_ = title; }
    QString AccessibleName() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    QAccessible::Role KindRole() const override { return QAccessible::StaticText; }

  private:
    QString caption_;
    QString title_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QColor foreColor_{Qt::black};
    QColor backColor_;
};

// A rectangle with rounded corners: a border of its own width and colour, and a fill that is
// either transparent or solid. Takes no mouse input.
class Shape : public Control {
    Q_OBJECT
  public:
    explicit Shape(QWidget* parent, int index = -1);
    void SetBorder(const QColor& colour, int widthPixels = 1);
    void SetFill(const QColor& colour);  // invalid colour: transparent inside
    QColor BorderColor() const { return border_; }
    QColor FillColor() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    QAccessible::Role KindRole() const override { return QAccessible::Graphic; }

  private:
    QColor border_{Qt::black};
    int borderWidth_ = 1;
    QColor fill_;
};

// A straight line between two points in twips of the parent; it is clipped by the parent's
// edges. Takes no mouse input, and screen readers pass over it.
class Line : public Control {
    Q_OBJECT
  public:
    explicit Line(QWidget* parent, int index = -1);
    void SetPoints(float x1, float y1, float x2, float y2);
    void SetPen(const QColor& colour, int widthPixels);

  protected:
    void paintEvent(QPaintEvent* event) override;
    QAccessible::Role KindRole() const override { return QAccessible::Separator; }

  private:
    void Relayout();
    float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    QColor colour_{Qt::black};
    int width_ = 1;
};

// A child window of its own that can hold the keyboard focus and reports the keys it gets
// (Tab included), plus the mouse events of every control.
class PictureBox : public Control {
    Q_OBJECT
  public:
    explicit PictureBox(QWidget* parent, int index = -1);
    void SetBackColor(const QColor& colour);
    void SetBorderColor(const QColor& colour);  // invalid colour: no border
    // Drawn inside the border while the box has the keyboard focus (invalid: nothing).
    void SetFocusMarkColor(const QColor& colour);
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

  signals:
    void KeyDown(QKeyEvent* event);
    void KeyUp(QKeyEvent* event);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QAccessible::Role KindRole() const override { return QAccessible::Canvas; }

  private:
    QColor back_{Qt::white};
    QColor border_;
    QColor focusMark_;
};

// A list of texts with one selected entry (or none: index -1).
class ListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent, int index = -1);
    int Index() const { return index_; }
    TwipsRect Geometry() const { return TwipsGeometry(*this); }
    void Place(const TwipsRect& rect) { PlaceInTwips(*this, rect); }
    void Move(float left, float top) { MoveInTwips(*this, left, top); }

    void AddItem(const QString& text);
    int ListCount() const { return count(); }
    QString List(int entry) const;  // empty outside the list
    int ListIndex() const;
    // Refuses (returns false, changes nothing) an index outside -1 … ListCount() − 1.
    bool SetListIndex(int entry);
    QString Text() const;  // the selected entry's text, empty when none is selected
    // Selects the entry whose text equals `text`; refuses (false) when there is none.
    bool SetText(const QString& text);
    void SetColors(const QColor& back, const QColor& text);

  signals:
    void MouseDown(int index, int button, int shift, float x, float y);
    void MouseUp(int index, int button, int shift, float x, float y);
    void Click(int index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    int index_;
};

// A push button; "&" in the caption marks its access key.
class CommandButton : public QPushButton {
    Q_OBJECT
  public:
    explicit CommandButton(QWidget* parent, int index = -1);
    int Index() const { return index_; }
    void Place(const TwipsRect& rect) { PlaceInTwips(*this, rect); }

  signals:
    void Click(int index);

  private:
    int index_;
};

}  // namespace vornic::forms
