/*
 * Turns the program's icon kinds into Qt's and runs a parentless message box until the user
 * dismisses it.
 */
#include "platform/forms/MessageBox.h"

#include <QMessageBox>

namespace vornic::forms {
namespace {

QMessageBox::Icon QtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Critical:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::None:
            break;
    }
    // Reached by None and by a number cast to MsgIcon that no case names, such as 5: the box then
    // has no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

void ShowMessageBox(const QString& text, const QString& title, MsgIcon icon,
                    const QString& details) {
    QMessageBox box(QtIcon(icon), title, text, QMessageBox::Ok);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

}  // namespace vornic::forms
