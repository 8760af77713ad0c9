/*
 * Builds a searchable two-level tree of sounds and reports what is picked in it. List stores the
 * entries and the sound in use, sets the bank field and the notice, then calls Fill, which
 * rebuilds the tree from entries_, inUse_ and the search text; a change of the search text runs
 * Fill again. Clicks, activation and Enter in the search field all end in Choose, which moves the
 * check mark through Check and then calls onChosen. Top-level rows are bank groups and rows with a
 * parent are sounds, a difference the walks over the tree rely on.
 */
#include "player/window/SoundsDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vornic {

namespace {

// Group rows and sound rows both carry their bank under this role; the program role is set on
// sound rows only, so a row must have a parent before its program is read.
constexpr int kBankRole = Qt::UserRole;
constexpr int kProgramRole = Qt::UserRole + 1;
constexpr int kFirstDrumBank = 128;
constexpr int kHighestBank = 16383;

// The name is left out of the comparison because Check and Choose rebuild an Entry from a row's
// stored numbers, without a name. An empty b equals nothing, so no row is checked then.
bool Same(const SoundsDialog::Entry& a, const std::optional<SoundsDialog::Entry>& b) {
    return b && a.bank == b->bank && a.program == b->program;
}

// What the search finds a sound by: its name, its program ("004", "4"), its bank and program
// ("8:4", "8:004") and its bank's group ("Bank 8").
bool Matches(const SoundsDialog::Entry& e, const QString& text) {
    if (text.isEmpty()) return true;
    const QString t = text.trimmed();
    if (SoundsDialog::RowText(e).contains(t, Qt::CaseInsensitive)) return true;
    if (SoundsDialog::BankText(e.bank).contains(t, Qt::CaseInsensitive)) return true;
    // The row text pads the program to three digits, so "8:4" is not a part of "8:004 Detuned EP
    // 1"; split at the colon and read as numbers, it gives bank 8 and program 4 and matches.
    const QStringList parts = t.split(QLatin1Char(':'));
    bool bankOk = false, programOk = false;
    if (parts.size() == 2) {
        const int bank = parts[0].toInt(&bankOk), program = parts[1].toInt(&programOk);
        return bankOk && programOk && bank == e.bank && program == e.program;
    }
    const int program = t.toInt(&programOk);
    return programOk && program == e.program;
}

}  // namespace

SoundsDialog::SoundsDialog(QWidget* owner)
    : QDialog(owner),
      search_(new QLineEdit(this)),
      tree_(new QTreeWidget(this)),
      empty_(new QLabel(this)),
      bank_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("SoundsDialog"));
    setWindowTitle(QStringLiteral("Sounds"));
    setModal(false);
    search_->setObjectName(QStringLiteral("SoundsSearch"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAccessibleName(QStringLiteral("Search sounds"));
    search_->setClearButtonEnabled(true);
    tree_->setObjectName(QStringLiteral("SoundsList"));
    tree_->setAccessibleName(QStringLiteral("Sounds"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setUniformRowHeights(true);
    tree_->setMinimumSize(300, 340);
    empty_->setObjectName(QStringLiteral("SoundsEmpty"));
    empty_->setWordWrap(true);
    empty_->hide();
    bank_->setObjectName(QStringLiteral("SoundsBank"));
    bank_->setRange(0, kHighestBank);
    bank_->setAccessibleName(QStringLiteral("Bank"));
    auto* bankLabel = new QLabel(QStringLiteral("&Bank:"), this);
    bankLabel->setBuddy(bank_);
    auto* bankRow = new QHBoxLayout;
    bankRow->addWidget(bankLabel);
    bankRow->addWidget(bank_);
    bankRow->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(tree_);
    layout->addWidget(empty_);
    layout->addLayout(bankRow);
    layout->addWidget(buttons);
    bankLabel_ = bankLabel;

    connect(search_, &QLineEdit::textChanged, this, [this] { Fill(); });
    // Enter in the search field takes the first sound it found; Down goes to the list.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            if ((*it)->parent()) return Choose(*it);
    });
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Choose(item); });
    connect(tree_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { Choose(item); });
    // filling_ is true while List sets the number, so onBank hears of changes made in the field
    // and not of those the owner made through List.
    connect(bank_, &QSpinBox::valueChanged, this, [this](int bank) {
        if (!filling_ && onBank) onBank(bank);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SoundsDialog::keyPressEvent(QKeyEvent* event) {
    // From the search field, Down goes on to what it found.
    if (event->key() == Qt::Key_Down && search_->hasFocus()) {
        tree_->setFocus();
        if (!tree_->currentItem() || tree_->currentItem()->isHidden())
            for (QTreeWidgetItemIterator it(tree_); *it; ++it)
                if ((*it)->parent()) {
                    tree_->setCurrentItem(*it);
                    break;
                }
        return;
    }
    QDialog::keyPressEvent(event);
}

// The search text is not reset here, so a new list comes up already filtered by what was typed
// before.
void SoundsDialog::List(const QString& title, std::vector<Entry> entries,
                        std::optional<Entry> inUse, std::optional<int> bankNumber,
                        const QString& empty) {
    setWindowTitle(title);
    entries_ = std::move(entries);
    inUse_ = inUse;
    filling_ = true;
    bank_->setVisible(bankNumber.has_value());
    bankLabel_->setVisible(bankNumber.has_value());
    if (bankNumber) bank_->setValue(*bankNumber);
    filling_ = false;
    empty_->setText(empty);
    // The notice depends on the list and not on the search: when a search finds nothing, the tree
    // stays visible without rows.
    empty_->setVisible(entries_.empty() && !empty.isEmpty());
    tree_->setVisible(!entries_.empty());
    Fill();
}

// Changes the check marks in place instead of calling Fill, so the rows and the open groups stay
// as they are. inUse_ is kept even if the search has left its row out; the next Fill that builds
// the row checks it.
void SoundsDialog::Check(std::optional<Entry> inUse) {
    inUse_ = inUse;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (!item->parent()) continue;
        const Entry e{item->data(0, kBankRole).toInt(), item->data(0, kProgramRole).toInt(), {}};
        item->setCheckState(0, Same(e, inUse_) ? Qt::Checked : Qt::Unchecked);
    }
}

void SoundsDialog::Filter(const QString& text) {
    // A text that differs from the present one emits textChanged, and that runs Fill.
    search_->setText(text);
}

void SoundsDialog::Fill() {
    const QString text = search_->text();
    tree_->clear();
    QTreeWidgetItem* group = nullptr;
    QTreeWidgetItem* checked = nullptr;
    for (const Entry& e : entries_) {
        if (!Matches(e, text)) continue;
        // A new group starts whenever the bank differs from the last group's, so the entries must
        // come sorted by bank: banks 0, 0, 8 give two groups, while 0, 8, 0 would give three. A
        // bank without a matching sound gets no group.
        if (!group || group->data(0, kBankRole).toInt() != e.bank) {
            group = new QTreeWidgetItem(tree_, {BankText(e.bank)});
            group->setData(0, kBankRole, e.bank);
            group->setFlags(Qt::ItemIsEnabled);
        }
        auto* item = new QTreeWidgetItem(group, {RowText(e)});
        item->setData(0, kBankRole, e.bank);
        item->setData(0, kProgramRole, e.program);
        // The check mark says which is in use; a click chooses, it does not tick.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(0, Same(e, inUse_) ? Qt::Checked : Qt::Unchecked);
        if (Same(e, inUse_)) checked = item;
    }
    // A search opens every group it found something in; otherwise the group in use is open.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* g = tree_->topLevelItem(i);
        // A lone group is opened too, so a list of one bank shows its sounds at once.
        g->setExpanded(!text.isEmpty() || (checked && checked->parent() == g) ||
                       tree_->topLevelItemCount() == 1);
    }
    if (checked && text.isEmpty()) {
        tree_->setCurrentItem(checked);
        tree_->scrollToItem(checked);
    }
}

void SoundsDialog::Choose(QTreeWidgetItem* item) {
    if (!item || !item->parent()) return;
    const Entry e{item->data(0, kBankRole).toInt(), item->data(0, kProgramRole).toInt(), {}};
    // A double click clicks too: the sound in use is not sent again.
    if (Same(e, inUse_)) return;
    // Check puts e into inUse_ before the owner is told, so a second signal for the same row stops
    // at the test above.
    Check(e);
    if (onChosen) onChosen(e.bank, e.program);
}

// The iterator also visits rows inside closed groups, so those are listed too.
QStringList SoundsDialog::Shown() const {
    QStringList rows;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->parent()) rows << (*it)->text(0);
    return rows;
}

// Empty when nothing is in use, and also when the search has left out the sound in use, since Fill
// builds rows for matches only.
QString SoundsDialog::Checked() const {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->parent() && (*it)->checkState(0) == Qt::Checked) return (*it)->text(0);
    return {};
}

QString SoundsDialog::RowText(const Entry& entry) {
    const QString program = QStringLiteral("%1").arg(entry.program, 3, 10, QLatin1Char('0'));
    // The name goes in with the last arg call, together with the program, so a name that holds
    // something like "%1" is not taken for a placeholder.
    return QStringLiteral("%1:%2 %3").arg(entry.bank).arg(program, entry.name);
}

QString SoundsDialog::BankText(int bank) {
    return bank >= kFirstDrumBank ? QStringLiteral("Bank %1 (drum kits)").arg(bank)
                                  : QStringLiteral("Bank %1").arg(bank);
}

}  // namespace vornic
