#include "platform/session/UrlOpener.h"

#include <QProcess>
#include <QUrl>

namespace vornic::session {

bool IsWebAddress(const QString& address) {
    if (address.isEmpty() || address.trimmed() != address) return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlOpener::Open(const QString& address) const {
    if (!IsWebAddress(address)) return false;
    // The address as the encoded URL text, so what the opener sees is exactly what was checked.
    const QString checked = QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded);
    return QProcess::startDetached(program_, {checked});
}

}  // namespace vornic::session
