/*
 * Runs Qt's ready-made dialogs, which block until the user is done, and turns the empty path of a
 * cancelled one into nothing.
 */
#include "platform/forms/FileDialog.h"

#include <QFileDialog>

namespace vornic::forms {

std::optional<QString> AskFileToOpen(QWidget* owner, const QString& title, const QString& start,
                                     const QString& filter) {
    const QString file = QFileDialog::getOpenFileName(owner, title, start, filter);
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<QString> AskFileToSave(QWidget* owner, const QString& title, const QString& start,
                                     const QString& filter) {
    // Qt itself asks before an existing file is chosen; nothing is written here.
    const QString file = QFileDialog::getSaveFileName(owner, title, start, filter);
    if (file.isEmpty()) return std::nullopt;
    return file;
}

}  // namespace vornic::forms
