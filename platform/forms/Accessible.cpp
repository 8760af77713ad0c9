#include "platform/forms/Accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

namespace vornic::forms {
namespace {

constexpr const char* kRoleProperty = "vornicAccessibleRole";
constexpr const char* kDecorativeProperty = "vornicDecorative";

// The widgets a screen reader meets inside `parent`: its child widgets, without windows of
// their own and without decorations.
QList<QWidget*> AccessibleChildren(const QWidget* parent) {
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && !widget->isWindow() && !IsDecorative(*widget)) children.append(widget);
    }
    return children;
}

// A widget whose decorations stay out of the tree.
class FilteredAccessible : public QAccessibleWidget {
  public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = Children();
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

  private:
    QList<QWidget*> Children() const { return AccessibleChildren(widget()); }
};

// A form: a window, named by its title.
class FormAccessible : public FilteredAccessible {
  public:
    explicit FormAccessible(Form* form) : FilteredAccessible(form, QAccessible::Window) {}
};

// A plain widget given a role (a place that holds a control of another library).
class PlainAccessible : public FilteredAccessible {
  public:
    PlainAccessible(QWidget* widget, QAccessible::Role role) : FilteredAccessible(widget, role) {}
};

bool IsButtonRole(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::RadioButton:
        case QAccessible::CheckBox:
            return true;
        default:
            return false;
    }
}

// A control drawn by this toolkit.
class ControlAccessible : public FilteredAccessible {
  public:
    explicit ControlAccessible(Control* control)
        : FilteredAccessible(control, control->AccessibleRole()), control_(control) {}

    QAccessible::Role role() const override {
        return control_ ? control_->AccessibleRole() : QAccessible::NoRole;
    }

    QAccessible::State state() const override {
        QAccessible::State state = FilteredAccessible::state();
        if (control_ && control_->IsCheckable()) {
            state.checkable = true;
            state.checked = control_->IsChecked();
        }
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (!control_) return {};
        switch (t) {
            case QAccessible::Name: {
                const QString name = control_->AccessibleName();
                const QString news = control_->Announcement();
                if (news.isEmpty()) return name;
                return name.isEmpty() ? news : name + QStringLiteral(": ") + news;
            }
            case QAccessible::Description: {
                if (!control_->accessibleDescription().isEmpty())
                    return control_->accessibleDescription();
                // The tooltip, unless it already named the control.
                const QString tip = control_->toolTip();
                return tip == control_->AccessibleName() ? QString() : tip;
            }
            default:
                return FilteredAccessible::text(t);
        }
    }

    QStringList actionNames() const override {
        QStringList names = FilteredAccessible::actionNames();
        if (control_ && IsButtonRole(role())) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name != pressAction() || !control_ || !IsButtonRole(role())) {
            FilteredAccessible::doAction(name);
            return;
        }
        // Later, from the event loop: the click may open a menu or a modal window, and the
        // screen reader's request must not wait for it to close.
        QMetaObject::invokeMethod(
            control_,
            [control = control_] {
                if (control) control->Press();
            },
            Qt::QueuedConnection);
    }

  private:
    QPointer<Control> control_;
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* control = qobject_cast<Control*>(object)) return new ControlAccessible(control);
    if (auto* form = qobject_cast<Form*>(object)) return new FormAccessible(form);
    const QVariant role = object->property(kRoleProperty);
    if (role.isValid())
        return new PlainAccessible(static_cast<QWidget*>(object),
                                   static_cast<QAccessible::Role>(role.toInt()));
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}

bool AccessibilityActive() {
    return QAccessible::isActive();
}

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
    widget.setProperty(kRoleProperty, static_cast<int>(role));
    // Qt may have made the widget's plain interface already (it does when a widget is shown or
    // named): dropped, the next one asked for has the role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void SetDecorative(QWidget& widget, bool decorative) {
    widget.setProperty(kDecorativeProperty, decorative);
}

bool IsDecorative(const QWidget& widget) {
    return widget.property(kDecorativeProperty).toBool();
}

void TellNameChanged(QWidget& widget) {
    if (!AccessibilityActive()) return;
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void TellStateChanged(QWidget& widget, QAccessible::State changed) {
    if (!AccessibilityActive()) return;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

void Announce(QWidget* window, const QString& text) {
    if (!window || !AccessibilityActive()) return;
    QWidget* focus = window->focusWidget();
    if (auto* control = qobject_cast<Control*>(focus)) {
        control->SetAnnouncement(text);
        return;
    }
    // Another kind of widget, or none: its description carries the news.
    (focus ? focus : window)->setAccessibleDescription(text);
}

}  // namespace vornic::forms
