#include "player/choices/MenuChoice.h"

namespace vornic {

QString CaptionOf(const std::string& name) {
    return QString::fromStdString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
}

void TellUser(MessageBoxes& boxes, const QString& text) {
    boxes.Show(text.toStdString(), "Vornic", MsgIcon::Stop);
}

}  // namespace vornic
