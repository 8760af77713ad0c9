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
#include <functional>

#include "platform/forms/Twips.h"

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

// Tells a screen reader what just changed, in words, while the keyboard focus stays where it
// is: the window's status line shows `text` as a new notification, which screen readers speak
// at once whatever has the focus ("Octave 3", "Velocity 108"). Any handler calls it with its
// window (or any widget on it) after a change the user made; each call is said once, so call
// it once per change. Nothing happens while no assistive technology listens, nor while the
// window holds its announcements back.
void Announce(QWidget* window, const QString& text);
// The same on the program's active window (where the user is), for a part that has no window of
// its own: nothing is said while none of the program's windows is active.
void Announce(const QString& text);

// Where the window's status line lies, in twips of the window (by default the whole window).
// It draws nothing and takes no input; it is made the first time something is announced.
void SetStatusLinePlace(QWidget& window, const TwipsRect& place);

// While held, the window's announcements are dropped: its start-up and the restore of its
// settings set every control once, and none of that is news.
void HoldAnnouncements(QWidget& window, bool held);

// While a popup menu of the window is open, and until the window is active again once it has
// closed, the window's announcements wait, in order: a screen reader presents the window anew
// when it comes back from a popup, which would cut short what a choice of the menu said.
// PopupMenu (platform/forms/Menu.h) brackets its menus so.
void WaitWithAnnouncements(QWidget& window);
void GoOnWithAnnouncements(QWidget& window);

// Tests hear every announcement, whether or not an assistive technology listens: from now on
// each text announced (and not held back) goes to `heard` too, until it is given nothing.
void HearAnnouncements(std::function<void(const QString& text)> heard);

}  // namespace vornic::forms
