#include "platform/forms/Accessible.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>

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
            case QAccessible::Name:
                return control_->AccessibleName();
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

constexpr const char* kStatusLineName = "vornicStatusLine";
constexpr const char* kStatusPlaceProperty = "vornicStatusLinePlace";
constexpr const char* kHeldProperty = "vornicAnnouncementsHeld";
constexpr const char* kWaitingProperty = "vornicAnnouncementsWaiting";
constexpr const char* kPendingProperty = "vornicAnnouncementsPending";

std::function<void(const QString&)>& Hearer() {
    static std::function<void(const QString&)> heard;
    return heard;
}

// A window's status line: a status bar that draws nothing and takes no input, holding the
// notifications that tell a screen reader the news. Each announcement shows a notification of
// its own (the last few are kept in turn), hiding the one before: a screen reader that reads
// one a moment later still finds its own text, even when the next has come meanwhile. The
// notification that shows is the last news, for a screen reader that reads the status bar again.
class StatusLine : public QWidget {
  public:
    explicit StatusLine(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(kStatusLineName));
        SetAccessibleRole(*this, QAccessible::StatusBar);
        setAccessibleName(QStringLiteral("Status"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        for (QWidget*& note : notes_) {
            note = new QWidget(this);
            SetAccessibleRole(*note, QAccessible::Notification);
            note->setAttribute(Qt::WA_TransparentForMouseEvents);
            note->setFocusPolicy(Qt::NoFocus);
            note->hide();
        }
        Place();
        lower();
        show();
    }

    void Place() {
        const QVariant place = parentWidget()->property(kStatusPlaceProperty);
        if (place.isValid()) {
            const QRectF r = place.toRectF();
            PlaceInTwips(*this,
                         {float(r.left()), float(r.top()), float(r.width()), float(r.height())});
        } else {
            setGeometry(parentWidget()->rect());
        }
        for (QWidget* note : notes_) note->setGeometry(rect());
    }

    void Tell(const QString& text) {
        notes_[shown_]->hide();
        shown_ = (shown_ + 1) % notes_.size();
        QWidget* note = notes_[shown_];
        note->setAccessibleName(text);
        // Showing is what a screen reader speaks.
        note->show();
    }

  private:
    std::array<QWidget*, 4> notes_{};
    size_t shown_ = 0;
};

StatusLine* StatusLineOf(QWidget& window) {
    return dynamic_cast<StatusLine*>(
        window.findChild<QWidget*>(QLatin1String(kStatusLineName), Qt::FindDirectChildrenOnly));
}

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

void SetStatusLinePlace(QWidget& window, const TwipsRect& place) {
    window.setProperty(kStatusPlaceProperty,
                       QRectF(place.left, place.top, place.width, place.height));
    if (StatusLine* line = StatusLineOf(window)) line->Place();
}

void HoldAnnouncements(QWidget& window, bool held) {
    window.setProperty(kHeldProperty, held);
}

void HearAnnouncements(std::function<void(const QString&)> heard) {
    Hearer() = std::move(heard);
}

void Announce(const QString& text) {
    if (QWidget* active = QApplication::activeWindow()) return Announce(active, text);
    // Tests hear it all the same: their windows are seldom active.
    if (Hearer() && !text.isEmpty()) Hearer()(text);
}

namespace {

// Lets the window's waiting announcements go once it is active again, or a moment after its
// popup closed where no activation comes.
class AfterPopup : public QObject {
  public:
    explicit AfterPopup(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, &AfterPopup::GoOn);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the activation has been told (the screen reader presents the window first).
        if (watched == window_ && event->type() == QEvent::WindowActivate)
            QMetaObject::invokeMethod(this, &AfterPopup::GoOn, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

  private:
    static constexpr int kLatestMs = 300;

    void GoOn() {
        if (done_) return;
        done_ = true;
        window_->removeEventFilter(this);
        const QStringList pending = window_->property(kPendingProperty).toStringList();
        window_->setProperty(kPendingProperty, QVariant());
        window_->setProperty(kWaitingProperty, false);
        for (const QString& text : pending) Announce(window_, text);
        deleteLater();
    }

    QWidget* window_;
    bool done_ = false;
};

}  // namespace

void WaitWithAnnouncements(QWidget& window) {
    window.window()->setProperty(kWaitingProperty, true);
}

void GoOnWithAnnouncements(QWidget& window) {
    QWidget* top = window.window();
    if (!top->property(kWaitingProperty).toBool()) return;
    new AfterPopup(top);
}

void Announce(QWidget* widget, const QString& text) {
    if (!widget || text.isEmpty()) return;
    QWidget* window = widget->window();
    if (window->property(kHeldProperty).toBool()) return;
    if (window->property(kWaitingProperty).toBool()) {
        QStringList pending = window->property(kPendingProperty).toStringList();
        pending << text;
        window->setProperty(kPendingProperty, pending);
        return;
    }
    if (Hearer()) Hearer()(text);
    if (!AccessibilityActive()) return;
    StatusLine* line = StatusLineOf(*window);
    if (!line) line = new StatusLine(window);
    line->Tell(text);
}

}  // namespace vornic::forms
