#pragma once
// Menus shown as popups: items with captions ("&" marks the access key, "-" makes a
// separator), check marks that only the program changes, a Click per item, and submenus.

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace vornic::forms {

class MenuItem : public QObject {
    Q_OBJECT
  public:
    MenuItem(QString name, QAction* action, QObject* parent);
    const QString& Name() const { return name_; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool IsSeparator() const;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);

  signals:
    void Click();

  private:
    friend class Menu;
    QString name_;
    QAction* action_;
    bool checked_ = false;
};

class Menu : public QObject {
    Q_OBJECT
  public:
    explicit Menu(const QString& caption, QObject* parent = nullptr);
    ~Menu() override;
    MenuItem* AddItem(const QString& name, const QString& caption);
    // An item placed before `before` (at the end when it is null or no item of this menu).
    MenuItem* InsertItem(const QString& name, const QString& caption, MenuItem* before);
    // Takes one item out (a part of the menu that is made anew each time it opens).
    void RemoveItem(MenuItem* item);
    // A submenu shown as an item with an arrow; it belongs to this menu.
    Menu* AddSubmenu(const QString& name, const QString& caption);
    // Nothing when there is no such item or submenu.
    MenuItem* Item(const QString& name) const;
    Menu* Submenu(const QString& name) const;
    // Takes every item and submenu out (a list that is made anew each time it opens).
    void Clear();
    // Items and submenus, in the order they were added.
    const std::vector<MenuItem*>& Items() const { return items_; }
    const QString& Name() const { return name_; }
    QMenu* Widget() const { return menu_.get(); }

  signals:
    // The menu is about to be shown: the moment to bring a list up to date.
    void Opening();

  private:
    std::unique_ptr<QMenu> menu_;
    QString name_;
    std::vector<MenuItem*> items_;
    std::vector<Menu*> submenus_;
};

// Shows the menu with its top-left corner at (x, y) twips in the client area of `owner`, and
// returns when it closes; the chosen item's Click has run by then. Opened from the keyboard,
// its first item is highlighted, as a menu the keyboard opens has it: a screen reader says it,
// and the arrow keys go on from there.
void PopupMenu(QWidget& owner, Menu& menu, float x, float y, bool fromKeyboard = false);

}  // namespace vornic::forms
