/*
 * Wraps Qt's integer input dialog, turning its OK flag into an optional.
 */
#include "platform/forms/NumberDialog.h"

#include <QInputDialog>

namespace vornic::forms {

std::optional<int> AskNumber(QWidget* owner, const QString& title, const QString& label, int value,
                             int min, int max) {
    bool ok = false;
    const int number = QInputDialog::getInt(owner, title, label, value, min, max, 1, &ok);
    // The number alone can't tell a cancel from an accepted value.
    if (!ok) return std::nullopt;
    return number;
}

}  // namespace vornic::forms
