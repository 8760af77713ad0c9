// The forms and their controls as screen readers see them: roles, names, states, the press a
// screen reader asks for, and what stays out of the tree.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/forms/Accessible.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Pump.h"
#include "tests/support/QtApp.h"

namespace vornic::forms {
namespace {

// Gives each test a fresh form to put controls on. Members are built in the order they are
// declared, so the application has to stay above the form: Qt allows no widget before it.
class Accessible : public ::testing::Test {
  protected:
    // Qt makes the interface on the first request, through the installed factory, and keeps it for
    // the widget; the caller must not delete it.
    static QAccessibleInterface* Of(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    }
    QApplication& app = test::App();  // before any widget
    Form form;
};

TEST_F(Accessible, EachKindOfControlHasARoleAndAName) {
    // The form is the parent of the controls made here and deletes them with itself.
    auto* picture = new Image(&form);
    picture->setToolTip("Logo");
    auto* caption = new Label(&form);
    caption->SetCaption("Version 1.1");
    auto* display = new Label(&form);
    display->SetCaption("Violin");
    display->SetAccessibleTitle("Instrument");
    auto* box = new PictureBox(&form);
    box->setAccessibleName("Keys");
    auto* button = new Image(&form);
    button->SetAccessibleRole(QAccessible::PushButton);
    button->setAccessibleName("Close");
    button->setToolTip("Close - Alt+F4");

    struct Case {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
        const char* description;
    } cases[] = {
        {picture, QAccessible::Graphic, "Logo", ""},
        {caption, QAccessible::StaticText, "Version 1.1", ""},
        {display, QAccessible::StaticText, "Instrument: Violin", ""},
        {box, QAccessible::Canvas, "Keys", ""},
        // The tooltip says more than the name: it becomes the description.
        {button, QAccessible::PushButton, "Close", "Close - Alt+F4"},
    };
    // A tooltip that already serves as the name is not repeated: the picture is named "Logo" by
    // its tooltip, so its description is empty, while the button's tooltip differs from its name
    // "Close" and is given.
    for (const Case& c : cases) {
        QAccessibleInterface* a = Of(c.control);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role) << c.name;
        EXPECT_EQ(a->text(QAccessible::Name), c.name);
        EXPECT_EQ(a->text(QAccessible::Description), c.description) << c.name;
    }
    // A caption that changes renames the label.
    display->SetCaption("Cello");
    // The interface asks the control for its name at each request, so the new caption shows
    // without the interface being made again.
    EXPECT_EQ(Of(display)->text(QAccessible::Name), "Instrument: Cello");
}

TEST_F(Accessible, AChoiceIsCheckedWhileChosen) {
    auto* choice = new Image(&form);
    choice->SetAccessibleRole(QAccessible::RadioButton);
    // The role alone does not make a control checkable: the state gains its two check flags only
    // while the control itself says it is checkable.
    EXPECT_FALSE(Of(choice)->state().checkable);
    choice->SetCheckable(true);
    EXPECT_TRUE(Of(choice)->state().checkable);
    EXPECT_FALSE(Of(choice)->state().checked);
    choice->SetChecked(true);
    EXPECT_TRUE(Of(choice)->state().checked);
    choice->SetChecked(false);
    EXPECT_FALSE(Of(choice)->state().checked);
}

TEST_F(Accessible, APressFromTheScreenReaderClicksAButtonOnceLater) {
    // The 3 is the control's index, which comes back as the first argument of each signal below.
    auto* button = new Image(&form, 3);
    button->SetAccessibleRole(QAccessible::PushButton);
    QStringList heard;
    QObject::connect(button, &Control::MouseDown, [&](int index, int b, int, float x, float y) {
        heard << QStringLiteral("down %1 %2 %3 %4").arg(index).arg(b).arg(x).arg(y);
    });
    QObject::connect(button, &Control::MouseUp, [&](int index, int b, int, float, float) {
        heard << QStringLiteral("up %1 %2").arg(index).arg(b);
    });
    QObject::connect(button, &Control::Click,
                     [&](int index) { heard << QStringLiteral("click %1").arg(index); });
    QAccessibleActionInterface* actions = Of(button)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // This only queues the press on the button; the handlers run when DoEvents below lets the
    // event loop deliver it.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(heard.isEmpty()) << "the click ran inside the screen reader's request";
    DoEvents();
    // One press gives the whole sequence of a click, in order: down for index 3 with button 1 at
    // 0, 0, then up, then click.
    EXPECT_EQ(heard, QStringList({"down 3 1 0 0", "up 3 1", "click 3"}));

    // A picture is no button: nothing to press.
    auto* picture = new Image(&form);
    // The picture has an action interface too, but its role is not among the button roles, so no
    // press action is added to the list.
    EXPECT_FALSE(Of(picture)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
}

TEST_F(Accessible, DecorationsStayOutOfTheTreeAndPlacesShowTheirRole) {
    auto* shown = new Label(&form);
    shown->SetCaption("Shown");
    auto* decoration = new Image(&form);
    SetDecorative(*decoration);
    new Line(&form);  // a rule decorates
    auto* place = new QWidget(&form);
    place->setAccessibleName("Velocity");
    // The role also brings the interface that filters children. Without it the factory declines a
    // plain widget, and Qt's own interface would count the decoration inside.
    SetAccessibleRole(*place, QAccessible::Grouping);
    auto* inside = new Label(place);
    inside->SetCaption("Inside");
    SetDecorative(*new QWidget(place));

    QAccessibleInterface* window = Of(&form);
    EXPECT_EQ(window->role(), QAccessible::Window);
    // Four widgets lie directly on the form; the marked image and the line are left out, so the
    // label is child 0 and the place child 1.
    ASSERT_EQ(window->childCount(), 2);
    EXPECT_EQ(window->child(0)->text(QAccessible::Name), "Shown");
    EXPECT_EQ(window->child(1)->role(), QAccessible::Grouping);
    EXPECT_EQ(window->child(1)->text(QAccessible::Name), "Velocity");
    EXPECT_EQ(window->indexOfChild(Of(place)), 1);
    // Indexes are looked up in the same filtered list that gives the children, so a decoration has
    // none.
    EXPECT_EQ(window->indexOfChild(Of(decoration)), -1);
    ASSERT_EQ(Of(place)->childCount(), 1);
    EXPECT_EQ(Of(place)->child(0)->text(QAccessible::Name), "Inside");
}

// What the announcements say, heard as a test hears them.
class Announcements : public Accessible {
  protected:
    // The listener is one for the whole program and captures this fixture, so the destructor has
    // to take it away before the list it writes to is gone.
    Announcements() {
        HearAnnouncements([this](const QString& text) { heard << text; });
    }
    ~Announcements() override { HearAnnouncements(nullptr); }
    QStringList heard;
};

TEST_F(Announcements, AnAnnouncedControlSaysEachChangeOnceByItsName) {
    auto* display = new Label(&form);
    display->SetAccessibleTitle("Instrument");
    display->SetAnnounced(true);
    auto* choice = new Image(&form);
    choice->setAccessibleName("Octave 3");
    choice->SetCheckable(true);
    choice->SetAnnounced(true);
    auto* quiet = new Label(&form);  // not announced: its changes are not news

    display->SetCaption("Violin");
    display->SetCaption("Violin");  // no change
    choice->SetChecked(true);
    choice->SetChecked(true);
    choice->SetChecked(false);  // the next choice that is checked says it
    quiet->SetCaption("Version 1.1");
    Announce(&form, "Velocity 108");
    // The text goes to the window that holds the widget, so the form's own held and waiting flags
    // decide whether it is said.
    Announce(choice, "said on the window of any widget");
    Announce(&form, "");  // nothing to say
    // Nine calls leave four entries: the repeated caption, the repeated check, the uncheck, the
    // quiet label and the empty text add nothing.
    EXPECT_EQ(heard, QStringList({"Instrument: Violin", "Octave 3", "Velocity 108",
                                  "said on the window of any widget"}));
}

TEST_F(Announcements, AWindowThatHoldsItsAnnouncementsSaysNothingUntilItLetsGo) {
    auto* display = new Label(&form);
    display->SetAnnounced(true);
    HoldAnnouncements(form, true);
    display->SetCaption("Restored");
    // Held texts are dropped, not kept for later: neither this one nor "Restored" turns up after
    // the release below.
    Announce(&form, "Octave 5");
    EXPECT_TRUE(heard.isEmpty());
    HoldAnnouncements(form, false);
    display->SetCaption("Chosen");
    EXPECT_EQ(heard, QStringList({"Chosen"}));
}

// What a menu's choice says waits until the window is active again after the menu (a screen
// reader presents the window anew then), and comes in order; where no activation comes, a moment
// later all the same.
TEST_F(Announcements, WhatIsSaidWhileAMenuIsOpenWaitsForTheWindowToComeBack) {
    WaitWithAnnouncements(form);
    Announce(&form, "MIDI channel 3");
    Announce(&form, "Recording stopped");
    EXPECT_TRUE(heard.isEmpty());
    // This does not release the texts yet. It starts a watch on the form that waits for an
    // activation, or for 300 milliseconds at the latest.
    GoOnWithAnnouncements(form);
    DoEvents();
    EXPECT_TRUE(heard.isEmpty()) << "not before the window is active again";
    QEvent activate(QEvent::WindowActivate);
    // The event reaches the watch at once, but the watch only queues the release, so the texts
    // come with the next DoEvents. The waiting flag is cleared before they are announced again;
    // otherwise they would join the queue anew.
    QCoreApplication::sendEvent(&form, &activate);
    DoEvents();
    EXPECT_EQ(heard, QStringList({"MIDI channel 3", "Recording stopped"}));
    Announce(&form, "Octave 3");
    EXPECT_EQ(heard.size(), 3) << "and at once again after";

    heard.clear();
    WaitWithAnnouncements(form);
    Announce(&form, "Keys by letter");
    GoOnWithAnnouncements(form);
    QElapsedTimer timer;
    // No activation is sent this time, so the 300 millisecond timer has to release the text. The
    // limit of 2000 in the loop leaves it ample time and ends the test if nothing comes.
    timer.start();
    while (heard.isEmpty() && timer.elapsed() < 2000) DoEvents();
    EXPECT_EQ(heard, QStringList({"Keys by letter"}));
}

TEST_F(Announcements, WhileNoScreenReaderListensTheWindowMakesNoStatusLine) {
    // The test rests on this: with a listener active, the first announcement would add a status
    // line to the form and the count of children would grow by one.
    ASSERT_FALSE(AccessibilityActive());  // the offscreen platform has no bridge
    const int children = static_cast<int>(form.children().size());
    Announce(&form, "Octave 5");
    // The test's listener is called before the check for an assistive technology, so the text is
    // heard although no status line is made.
    EXPECT_EQ(heard, QStringList({"Octave 5"}));
    EXPECT_EQ(static_cast<int>(form.children().size()), children);
}

}  // namespace
}  // namespace vornic::forms
