#include "player/window/LoadSkinPicture.h"

#include <optional>

#include "platform/forms/App.h"
#include "platform/forms/Picture.h"
#include "platform/logging/Log.h"

namespace vornic {
namespace {

std::optional<QImage> ReadSkinFile(std::string_view fileName, const QString& folder) {
    const QString name =
        QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
    auto picture = forms::LoadPicture(folder + QLatin1Char('/') + name);
    if (!picture) qCWarning(lcSkin) << "could not load the skin picture" << folder + '/' + name;
    return picture;
}

}  // namespace

QString SkinFolder() {
    return forms::AppPath() + QStringLiteral("/skin");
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
