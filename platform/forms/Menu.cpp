#include "platform/forms/Menu.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"

namespace vornic::forms {

MenuItem::MenuItem(QString name, QAction* action, QObject* parent)
    : QObject(parent), name_(std::move(name)), action_(action) {
    if (IsSeparator()) return;
    // Qt flips a checkable item before telling; the mark is the program's to change.
    connect(action_, &QAction::triggered, this, [this] {
        // Puts the program's mark back before Click goes out: for a checked item Qt has just
        // switched the action off, while checked_ is still true.
        SetChecked(checked_);
        emit Click();
    });
}

QString MenuItem::Caption() const {
    return IsSeparator() ? QStringLiteral("-") : action_->text();
}
void MenuItem::SetCaption(const QString& caption) {
    if (!IsSeparator()) action_->setText(caption);
}
bool MenuItem::IsSeparator() const {
    return action_->isSeparator();
}

void MenuItem::SetChecked(bool checked) {
    checked_ = checked;
    if (IsSeparator()) return;
    // Only a checked item is checkable: an unchecked one shows no empty box beside it.
    action_->setCheckable(checked);
    action_->setChecked(checked);
}

bool MenuItem::Enabled() const {
    return action_->isEnabled();
}
void MenuItem::SetEnabled(bool enabled) {
    action_->setEnabled(enabled);
}

Menu::Menu(const QString& caption, QObject* parent)
    : QObject(parent), menu_(std::make_unique<QMenu>(caption)) {
    // aboutToShow comes before the menu is laid out, so items changed in answer to Opening already
    // appear this time.
    connect(menu_.get(), &QMenu::aboutToShow, this, &Menu::Opening);
}

// Defined here, where QMenu is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
Menu::~Menu() = default;

MenuItem* Menu::AddItem(const QString& name, const QString& caption) {
    QAction* action =
        caption == QLatin1String("-") ? menu_->addSeparator() : menu_->addAction(caption);
    auto* item = new MenuItem(name, action, this);
    items_.push_back(item);
    return item;
}

MenuItem* Menu::InsertItem(const QString& name, const QString& caption, MenuItem* before) {
    const auto at = std::find(items_.begin(), items_.end(), before);
    if (at == items_.end()) return AddItem(name, caption);
    // Built by hand because addSeparator and addAction can only append. The QMenu owns the action.
    QAction* action = new QAction(caption, menu_.get());
    if (caption == QLatin1String("-")) action->setSeparator(true);
    menu_->insertAction(before->action_, action);
    auto* item = new MenuItem(name, action, this);
    items_.insert(at, item);
    return item;
}

void Menu::RemoveItem(MenuItem* item) {
    const auto at = std::find(items_.begin(), items_.end(), item);
    if (at == items_.end()) return;
    items_.erase(at);
    menu_->removeAction(item->action_);
    // Deletion waits for the event loop, so an item may be removed from within its own Click
    // handler.
    item->action_->deleteLater();
    item->deleteLater();
}

Menu* Menu::AddSubmenu(const QString& name, const QString& caption) {
    auto* submenu = new Menu(caption, this);
    submenu->name_ = name;
    submenus_.push_back(submenu);
    // The submenu's item opens it; it is no command of its own.
    items_.push_back(new MenuItem(name, menu_->addMenu(submenu->Widget()), this));
    return submenu;
}

MenuItem* Menu::Item(const QString& name) const {
    // The first match wins when names repeat. A submenu's item carries the submenu's name, so it
    // is found here too.
    for (MenuItem* item : items_)
        if (item->Name() == name) return item;
    return nullptr;
}

Menu* Menu::Submenu(const QString& name) const {
    for (Menu* submenu : submenus_)
        if (submenu->name_ == name) return submenu;
    return nullptr;
}

void Menu::Clear() {
    // Deletes the actions this QMenu owns, so an item obtained earlier must not be used after
    // Clear.
    menu_->clear();
    for (MenuItem* item : items_) item->deleteLater();
    for (Menu* submenu : submenus_) submenu->deleteLater();
    items_.clear();
    submenus_.clear();
}

namespace {

// Highlights the first item of a menu opened from the keyboard once it shows. On X11 the window
// that opened it is activated once more just after the menu shows, and a screen reader presents
// that window: the item is highlighted after it, so that the item is what is said last. Where
// no activation comes (Wayland), it is highlighted a moment after the menu shows.
class FirstItemHighlight : public QObject {
  public:
    FirstItemHighlight(QMenu* menu, QWidget* owner) : QObject(menu), menu_(menu) {
        if (owner) owner->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, &FirstItemHighlight::Highlight);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && menu_->isVisible()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &FirstItemHighlight::Highlight, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static constexpr int kLatestMs = 150;

    void Highlight() {
        if (!menu_->activeAction() && menu_->isVisible()) {
            for (QAction* action : menu_->actions()) {
                if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
                menu_->setActiveAction(action);
                break;
            }
        }
        deleteLater();
    }

    QMenu* menu_;
};

}  // namespace

void PopupMenu(QWidget& owner, Menu& menu, float x, float y, bool fromKeyboard) {
    const QPoint at = owner.mapToGlobal(QPoint(TwipsToPixelsX(x), TwipsToPixelsY(y)));
    QMenu* shown = menu.Widget();
    if (fromKeyboard) new FirstItemHighlight(shown, owner.window());
    WaitWithAnnouncements(owner);
    shown->exec(at);
    GoOnWithAnnouncements(owner);
}

}  // namespace vornic::forms
