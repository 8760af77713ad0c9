#pragma once
// The Sounds window: the sounds an output offers, grouped by bank, the one in use checked, and a
// search field above them that keeps only the sounds whose name or number holds what is typed
// ("piano", "8:4", "128"). Choosing one (a click, Enter) tells the owner at once and the window
// stays open to try another, until it is closed (Esc, Close). For an output that has no list of
// its own it lists the 128 programs of one bank, with the bank's number to set beside them.
//
// A view alone: what is listed, and what a choice does, is its owner's.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vornic {

class SoundsDialog : public QDialog {
  public:
    struct Entry {
        int bank = 0;
        int program = 0;
        QString name;
    };

    explicit SoundsDialog(QWidget* owner);

    // Lists `entries` (by bank, then program) under `title`, with `inUse` checked; with a
    // `bankNumber` the bank's number field shows it (an output without a list of its own).
    // An empty list says `empty` instead (the synthesizer still starting).
    void List(const QString& title, std::vector<Entry> entries, std::optional<Entry> inUse,
              std::optional<int> bankNumber, const QString& empty = {});
    // The sound in use is checked; nothing is for nothing.
    void Check(std::optional<Entry> inUse);
    // As if typed into the search field.
    void Filter(const QString& text);

    // Told the bank and program of a sound chosen, and each bank number set.
    std::function<void(int bank, int program)> onChosen;
    std::function<void(int bank)> onBank;

    // What it shows, for tests and screen readers alike: the sounds left by the search, as
    // their rows read ("8:004 Detuned EP 1"), and the checked one.
    QStringList Shown() const;
    QString Checked() const;
    // A sound's row as the list writes it.
    static QString RowText(const Entry& entry);
    // A bank's group: "Bank 8", "Bank 128 (drum kits)".
    static QString BankText(int bank);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Fill();
    void Choose(QTreeWidgetItem* item);

    QLineEdit* search_;
    QTreeWidget* tree_;
    QLabel* empty_;
    QSpinBox* bank_;
    QLabel* bankLabel_ = nullptr;
    std::vector<Entry> entries_;
    std::optional<Entry> inUse_;
    bool filling_ = false;
};

}  // namespace vornic
