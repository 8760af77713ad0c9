#include "player/window/LoadSkinPicture.h"

#include <optional>

#include "platform/forms/App.h"
#include "platform/forms/Picture.h"
#include "platform/logging/Log.h"

namespace vornic {
namespace {

// "main.bmp" becomes "main@2x.bmp".
QString DoubleSizeName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name + QStringLiteral("@2x")
                   : name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

// On a screen of more device pixels than logical ones, the picture drawn at twice the size,
// when the skin has it: it is drawn at the same logical size, with all the screen's detail.
std::optional<QImage> ReadDoubleSize(const QString& folder, const QString& name) {
    auto picture = forms::LoadPicture(folder + QLatin1Char('/') + DoubleSizeName(name));
    if (!picture || picture->width() % 2 || picture->height() % 2) return std::nullopt;
    picture->setDevicePixelRatio(2);
    return picture;
}

std::optional<QImage> ReadSkinFile(std::string_view fileName, const QString& folder,
                                   qreal pixelRatio) {
    const QString name =
        QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
    if (pixelRatio > 1)
        if (auto picture = ReadDoubleSize(folder, name)) return picture;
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
    const auto picture = ReadSkinFile(fileName, folder, control->devicePixelRatioF());
    if (!picture) return false;
    control->SetPicture(*picture);
    return true;
}

bool LoadSkinPicture(forms::Form* form, std::string_view fileName, const QString& folder) {
    if (!form) return false;
    const auto picture = ReadSkinFile(fileName, folder, form->devicePixelRatioF());
    if (!picture) return false;
    form->SetPicture(*picture);
    return true;
}

void ClearPicture(forms::Image* control) {
    if (control) control->ClearPicture();
}

}  // namespace vornic
