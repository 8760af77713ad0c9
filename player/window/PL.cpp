/*
 * Builds the main window from description tables and gives the rest of the program typed pointers
 * to its controls. The constructor makes the controls, then the key indicators, then attaches the
 * screen reader texts, and finally fills the members. Each step finds the widgets of the earlier
 * ones by object name through ControlNamed, so the order matters. The sliders are not made here:
 * their hosts stay empty until HostControl puts a control into them.
 */
#include "player/window/PL.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>

#include "platform/forms/Accessible.h"
#include "player/resources/BuiltInPictures.h"
#include "player/resources/PLDescription.h"
#include "player/resources/ProgramIcon.h"
#include "player/window/ValueFlash.h"

namespace vornic {
namespace {

using resources::ControlKind;

// An element of an array carries its index, as in "Image4(3)"; a negative index leaves the plain
// name. ControlNamed builds the same form, and the two must agree or lookups find nothing.
QString ObjectName(const resources::ControlDescription& d) {
    return d.index < 0 ? QString::fromLatin1(d.name)
                       : QStringLiteral("%1(%2)").arg(QLatin1String(d.name)).arg(d.index);
}

QFont WindowFont() {
    QFont font(QString::fromLatin1(resources::kFontFamily));
    font.setPointSizeF(resources::kFontPoints);
    return font;
}

// Makes one control as a child of the window, which owns it. A new kind needs a case that sets the
// result, because it is used right after the switch.
QWidget* MakeControl(QWidget* parent, const resources::ControlDescription& d) {
    const QFont font = WindowFont();
    QWidget* made = nullptr;
    switch (d.kind) {
        case ControlKind::Image: {
            auto* image = new forms::Image(parent, d.index);
            made = image;
            // The place is set before the picture, and for an image with a built-in picture it is
            // not set again below.
            forms::PlaceInTwips(*image,
                                {float(d.left), float(d.top), float(d.width), float(d.height)});
            if (d.picture != resources::BuiltIn::None)
                image->SetPicture(resources::BuiltInPicture(d.picture));
            break;
        }
        case ControlKind::Label: {
            auto* label = new forms::Label(parent, d.index);
            made = label;
            label->setFont(font);
            label->SetForeColor(QColor::fromRgb(resources::kLabelColor));
            label->SetAlignment(d.align == resources::TextAlign::Center ? Qt::AlignHCenter
                                                                        : Qt::AlignLeft);
            label->SetCaption(QString::fromUtf8(d.caption));
            break;
        }
        case ControlKind::ListBox: {
            auto* list = new forms::ListBox(parent, d.index);
            made = list;
            list->setFont(font);
            list->SetColors(QColor::fromRgb(resources::kListBackColor),
                            QColor::fromRgb(resources::kLabelColor));
            break;
        }
        case ControlKind::PictureBox: {
            auto* box = new forms::PictureBox(parent, d.index);
            made = box;
            box->SetBackColor(QColor(28, 32, 38));
            box->SetBorderColor(QColor(12, 14, 17));
            box->SetFocusMarkColor(QColor(108, 200, 236));
            break;
        }
        case ControlKind::SliderHost:
            // As a plain QWidget and not a forms::Control, the host takes the early return in
            // Describe.
            made = new QWidget(parent);
            break;
    }
    made->setObjectName(ObjectName(d));
    // Images with a built-in picture are left out, so any size SetPicture gave them stands. An
    // image without one is merely placed twice at the same spot.
    if (d.kind != ControlKind::Image || d.picture == resources::BuiltIn::None)
        forms::PlaceInTwips(*made, {float(d.left), float(d.top), float(d.width), float(d.height)});
    if (*d.tooltip) made->setToolTip(QString::fromUtf8(d.tooltip));
    // A child hidden explicitly stays hidden when the window is shown; the others appear together
    // with it.
    made->setVisible(d.visible);
    return made;
}

QAccessible::Role RoleOf(resources::Speaks as) {
    using resources::Speaks;
    // With no default case, a compiler that checks enum switches can report a value left out. A
    // slider's place is a grouping because the real slider sits inside it.
    switch (as) {
        case Speaks::Button:
            return QAccessible::PushButton;
        case Speaks::MenuButton:
        case Speaks::ButtonDisplay:
            return QAccessible::ButtonMenu;
        case Speaks::Choice:
            return QAccessible::RadioButton;
        case Speaks::Display:
            return QAccessible::StaticText;
        case Speaks::Slider:
            return QAccessible::Grouping;
        case Speaks::Canvas:
            return QAccessible::Canvas;
        case Speaks::List:
            return QAccessible::List;
    }
    return QAccessible::NoRole;
}

// What a screen reader says of one control.
void Describe(QWidget& widget, const resources::AccessibleDescription& d, int index) {
    using resources::Speaks;
    const QString title = QString::fromUtf8(d.title);
    // The role first: Qt makes a widget's interface as soon as anything about it changes.
    if (d.as == Speaks::Slider) forms::SetAccessibleRole(widget, RoleOf(d.as));
    widget.setAccessibleDescription(QString::fromUtf8(d.help));
    auto* control = qobject_cast<forms::Control*>(&widget);
    if (!control) {
        // A list, or the place of a slider control (which takes its name from it).
        widget.setAccessibleName(title);
        // The checkable and announced settings below belong to forms::Control, so they cannot be
        // applied here.
        return;
    }
    control->SetAccessibleRole(RoleOf(d.as));
    // Labels that show a value take the title by a call of their own. Everything else takes it as
    // its name, and a description meant for a whole array adds a number counted from 1, so element
    // 0 of "Octave" would read "Octave 1".
    auto* label = qobject_cast<forms::Label*>(control);
    if (label && (d.as == Speaks::Display || d.as == Speaks::ButtonDisplay))
        label->SetAccessibleTitle(title);
    else
        control->setAccessibleName(d.index == resources::kEveryElement
                                       ? QStringLiteral("%1 %2").arg(title).arg(index + 1)
                                       : title);
    control->SetCheckable(d.as == Speaks::Choice);
    // The settings they show change from the keyboard too, where the focus stays.
    control->SetAnnounced(d.as == Speaks::Choice || d.as == Speaks::Display ||
                          d.as == Speaks::ButtonDisplay);
}

// Gives null both when no control has the name and when the one found is of another type.
template <class T>
T* Named(const PL& pl, const char* name, int index = -1) {
    return qobject_cast<T*>(pl.ControlNamed(QString::fromLatin1(name), index));
}

// The type to look for is taken from the member itself, so changing a member's declared type also
// changes which control is accepted for it.
template <class T>
void Bind(const PL& pl, T*& member, const char* name) {
    member = Named<T>(pl, name);
}

}  // namespace

PL::PL(QWidget* parent) : Form(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The frameless window has no title bar to show this, but the system still uses it, for
    // example on the task bar.
    setWindowTitle(QString::fromLatin1(resources::kPLCaption));
    setWindowIcon(QIcon(QPixmap::fromImage(resources::ProgramIconImage())));
    SetBackColor(QColor::fromRgb(resources::kPLBackColor));
    SetClientSize(resources::kPLWidth, resources::kPLHeight);
    setFont(WindowFont());

    // The table's order is also the stacking order, as Qt puts a new child above its earlier
    // siblings. The indicators made next therefore lie over all these controls.
    for (const auto& d : resources::PLControls()) MakeControl(this, d);
    for (const auto& d : resources::PLIndicators()) {
        auto* shape = new forms::Shape(this, d.index);
        // The name follows the pattern of ObjectName, so ControlNamed can find an indicator as
        // well.
        shape->setObjectName(QStringLiteral("SD(%1)").arg(d.index));
        shape->Place({float(d.left), float(d.top), float(d.width), float(d.height)});
        shape->SetBorder(QColor::fromRgb(d.border), 1);
        shape->SetFill(d.filled ? QColor::fromRgb(d.fill) : QColor());
        shape->hide();
        // What a lit indicator tells, the keyboard's keys tell screen readers.
        forms::SetDecorative(*shape);
        SD.Add(shape);
    }
    for (const auto& d : resources::PLAccessibleNames()) {
        const QString name = QString::fromLatin1(d.name);
        // A description for a single control is passed over silently when no control has its name.
        if (d.index != resources::kEveryElement) {
            if (QWidget* control = ControlNamed(name, d.index)) Describe(*control, d, d.index);
            continue;
        }
        // Counts up from element 0 until a lookup gives null: with two elements, 0 and 1 are
        // described and the lookup of 2 ends the loop. A gap in the indexes would leave the
        // elements after it without a description.
        for (int i = 0; QWidget* control = ControlNamed(name, i); ++i) Describe(*control, d, i);
    }

    // The members name the controls made from the description.
    Bind(*this, Image10, "Image10");
    Bind(*this, Image7, "Image7");
    Bind(*this, Image1, "Image1");
    Bind(*this, Label1, "Label1");
    Bind(*this, Image2, "Image2");
    Bind(*this, Label2, "Label2");
    Bind(*this, Image3, "Image3");
    Bind(*this, Image9, "Image9");
    Bind(*this, Label3, "Label3");
    Bind(*this, Image5, "Image5");
    Bind(*this, Image6, "Image6");
    Bind(*this, Label4, "Label4");
    Bind(*this, Picture1, "Picture1");
    Bind(*this, List1, "List1");
    Bind(*this, List2, "List2");
    Bind(*this, mVOL, "mVOL");
    Bind(*this, Sus, "Sus");
    // The counts 2 and 9 are fixed here and have to match the controls table; a missing element
    // would be added as a null pointer.
    for (int i = 0; i < 2; ++i) Image8.Add(Named<forms::Image>(*this, "Image8", i));
    for (int i = 0; i < 9; ++i) Image4.Add(Named<forms::Image>(*this, "Image4", i));

    // The news for screen readers is told where a value just set flashes.
    forms::SetStatusLinePlace(*this, ValueFlash::kPlace);

    // A shown list is drawn over the controls it overlaps.
    List1->raise();
    // Raised last, List2 also lies above List1 wherever the two overlap.
    List2->raise();
    CenterOnScreen();
}

// Does nothing when either pointer is null. Otherwise the control becomes a child of the host,
// which destroys it along with itself.
void PL::HostControl(QWidget* host, QWidget* control) {
    if (!host || !control) return;
    auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
    // The hosts from MakeControl have no layout, so the first call creates one. A second control
    // put into the same host would share its height instead of filling it.
    if (!layout) {
        layout = new QVBoxLayout(host);
        // Qt's default margins would leave a border of the host uncovered around the control.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(control);
    // A widget added to a parent that is already visible stays hidden until it is shown itself.
    control->show();
}

QWidget* PL::ControlNamed(const QString& name, int index) const {
    const QString objectName = index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index);
    // Only direct children count, so a widget inside a slider host or a list cannot be mistaken
    // for a control of the window. The null for an unknown name is relied on by the constructor's
    // loop over array elements.
    return findChild<QWidget*>(objectName, Qt::FindDirectChildrenOnly);
}

}  // namespace vornic
