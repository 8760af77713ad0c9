/*
 * Copies warnings and worse from the program's own categories into one process-wide list while
 * passing each message on to the handler installed before, or to standard error.
 * KeepRecentProblems() puts KeepAndPass() into Qt's message path, and RecentProblems() later
 * filters what it gathered. A mutex guards the list, since messages can come from several threads.
 */
#include "platform/logging/Log.h"

#include <QByteArrayView>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace vornic {

Q_LOGGING_CATEGORY(lcMidi, "vornic.midi", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSynth, "vornic.synth", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "vornic.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSkin, "vornic.skin", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHosting, "vornic.hosting", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKeyboard, "vornic.keyboard", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKeyMaps, "vornic.keymaps", QtWarningMsg)

namespace {

constexpr qsizetype kKeptProblems = 12;

struct KeptProblems {
    QMutex mutex;
    QStringList lines;  // "category: message", oldest first
    QtMessageHandler next = nullptr;
    bool installed = false;
};

KeptProblems& Kept() {
    static KeptProblems kept;
    return kept;
}

void KeepAndPass(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    KeptProblems& kept = Kept();
    // Compared by name, not by order: QtInfoMsg has the highest number in Qt's enum, so a "warning
    // or above" test would let it in.
    if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
        QByteArrayView(context.category).startsWith("vornic.")) {
        // Ends with this block, so the next handler runs without the lock.
        const QMutexLocker lock(&kept.mutex);
        kept.lines << QString::fromUtf8(context.category) + QStringLiteral(": ") + message;
        if (kept.lines.size() > kKeptProblems) kept.lines.removeFirst();
    }
    if (kept.next) {
        kept.next(type, context, message);
        return;
    }
    // What Qt's own handler prints (Qt hands no pointer to it back).
    std::fprintf(stderr, "%s\n",
                 qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

void KeepRecentProblems() {
    KeptProblems& kept = Kept();
    // A second install would hand KeepAndPass back as its own next handler, and each message would
    // then recurse without end.
    if (kept.installed) return;
    kept.installed = true;
    kept.next = qInstallMessageHandler(KeepAndPass);
}

QStringList RecentProblems(const QStringList& categories) {
    KeptProblems& kept = Kept();
    const QMutexLocker lock(&kept.mutex);
    QStringList lines;
    // Lines are the outer loop, so the result stays oldest first whatever the order of the
    // categories.
    for (const QString& line : kept.lines)
        for (const QString& category : categories)
            if (line.startsWith(category + QStringLiteral(": "))) lines << line;
    return lines;
}

void UseLogLinePattern() {
    if (qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN")) return;
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
}

}  // namespace vornic
