#pragma once
// Menus shown as popups: items with captions ("&" marks the access key, "-" makes a
// separator), check marks that only the program changes, and a Click per item.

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
    bool IsSeparator() const;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    bool Enabled() const;
    void SetEnabled(bool enabled);

  signals:
    void Click();

  private:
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
    MenuItem* Item(const QString& name) const;  // nothing when there is no such item
    const std::vector<MenuItem*>& Items() const { return items_; }
    QMenu* Widget() const { return menu_.get(); }

  private:
    std::unique_ptr<QMenu> menu_;
    std::vector<MenuItem*> items_;
};

// Shows the menu with its top-left corner at (x, y) twips in the client area of `owner`, and
// returns when it closes; the chosen item's Click has run by then.
void PopupMenu(QWidget& owner, Menu& menu, float x, float y);

}  // namespace vornic::forms
