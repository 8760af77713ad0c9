#pragma once
// What screen readers learn about the forms and their controls, through Qt's accessibility
// interfaces. A control shows as its kind suggests (a picture, a text, a canvas) unless it is
// given a role of its own (Control::SetAccessibleRole); it is named by its accessible name, a
// label by its caption (after its title, when it has one), anything else by its tooltip; a
// control that is on or off (a radio button) carries its checked state, and a button-like
// control can be pressed from the screen reader, which does what a click does.
//
// None of it costs anything while no assistive technology listens: the factory is a pointer in
// Qt's list, its interfaces take the place of the plain ones Qt makes for the widgets it shows,
// and no event of ours is built.

#include <QAccessible>
#include <QString>

class QWidget;

namespace vornic::forms {

// Registers the interfaces of the forms and their controls with Qt (once; later calls do
// nothing). Every form does it when it is made.
void InstallAccessibleInterfaces();

// True while an assistive technology listens, so that changes are worth telling.
bool AccessibilityActive();

// A plain widget (a place that holds another control) shows with this role instead of as an
// anonymous filler; its name is its accessible name.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

// A decoration: screen readers pass over it (an indicator whose meaning another control
// carries, a layer of labels drawn over a picture).
void SetDecorative(QWidget& widget, bool decorative = true);
bool IsDecorative(const QWidget& widget);

// Tell a screen reader, if one listens, that the widget's name or part of its state changed.
void TellNameChanged(QWidget& widget);
void TellStateChanged(QWidget& widget, QAccessible::State changed);

// Tells a screen reader what just changed, while the keyboard focus stays where it is: the
// window's focus control says the text after its name ("Keys: Octave 3"), and a screen reader
// speaks the object that has the focus when its name changes. Nothing happens while no
// assistive technology listens.
void Announce(QWidget* window, const QString& text);

}  // namespace vornic::forms
