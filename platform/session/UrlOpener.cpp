#include "platform/session/UrlOpener.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include "platform/logging/Log.h"

namespace vornic::session {

bool IsWebAddress(const QString& address) {
    if (address.isEmpty() || address.trimmed() != address) return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

namespace {

void CouldNotOpen(const QString& address, const QString& why) {
    qCWarning(lcHosting).noquote()
        << QStringLiteral("the web page %1 did not open: %2").arg(address, why);
}

}  // namespace

bool UrlOpener::Open(const QString& address) const {
    if (!IsWebAddress(address)) {
        CouldNotOpen(address, QStringLiteral("it is not an http or https address"));
        return false;
    }
    // The address as the encoded URL text, so what the opener sees is exactly what was checked.
    const QString checked = QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded);

    // A child of the application, not a detached process, so that its end can be looked at;
    // it deletes itself once the opener has ended.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(program_);
    opener->setArguments({checked});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    // A session of its own, as a detached start gives: a Ctrl+C in the terminal that started
    // Vornic must not reach the browser.
    opener->setChildProcessModifier([] { ::setsid(); });
    const QString program = program_;
    QObject::connect(
        opener, &QProcess::finished, opener,
        [opener, program, checked](int status, QProcess::ExitStatus how) {
            if (how == QProcess::CrashExit)
                CouldNotOpen(checked, program + QStringLiteral(" was killed"));
            else if (status != 0)
                CouldNotOpen(checked,
                             QStringLiteral("%1 ended with status %2").arg(program).arg(status));
            opener->deleteLater();
        });
    opener->start();
    if (!opener->waitForStarted()) {
        CouldNotOpen(
            checked,
            QStringLiteral("%1 could not be started (%2)").arg(program_, opener->errorString()));
        delete opener;
        return false;
    }
    return true;
}

}  // namespace vornic::session
