/*
 * Helpers shared by the menu's choices: escaped captions, greyed entries and error boxes.
 */
#include "player/choices/MenuChoice.h"

#include "platform/forms/Menu.h"

namespace vornic {

// Each "&" is doubled: "R&B" becomes "R&&B", which the menu shows as "R&B".
QString CaptionOf(const std::string& name) {
    return QString::fromStdString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
}

void AddUnavailable(forms::Menu& menu, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        menu.AddItem(QString::fromStdString(name), CaptionOf(name))->SetEnabled(false);
}

void TellUser(MessageBoxes& boxes, const QString& text) {
    boxes.Show(text.toStdString(), "Vornic", MsgIcon::Stop);
}

}  // namespace vornic
