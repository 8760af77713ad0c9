#include "player/window/LoadSkinPicture.h"

#include <QCoreApplication>
#include <optional>

#include "platform/forms/Picture.h"

namespace vornic {
namespace {

std::optional<QImage> ReadSkinFile(std::string_view fileName, const QString& folder) {
    const QString name =
        QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String("..") || name == QLatin1String("."))
        return std::nullopt;
    return forms::LoadPicture(folder + QLatin1Char('/') + name);
}

}  // namespace

QString SkinFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/skin");
}

bool LoadSkinPicture(forms::Image* control, std::string_view fileName, const QString& folder) {
    if (!control) return false;
    const auto picture = ReadSkinFile(fileName, folder);
    if (!picture) return false;
    control->SetPicture(*picture);
    return true;
}

bool LoadSkinPicture(forms::Form* form, std::string_view fileName, const QString& folder) {
    if (!form) return false;
    const auto picture = ReadSkinFile(fileName, folder);
    if (!picture) return false;
    form->SetPicture(*picture);
    return true;
}

void ClearPicture(forms::Image* control) {
    if (control) control->ClearPicture();
}

}  // namespace vornic
