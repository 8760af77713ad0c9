/*
 * Defines the program's logging categories, each with warnings as its default threshold, and sets
 * how a log line is laid out.
 */
#include "platform/logging/Log.h"

namespace vornic {

Q_LOGGING_CATEGORY(lcMidi, "vornic.midi", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSynth, "vornic.synth", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "vornic.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSkin, "vornic.skin", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHosting, "vornic.hosting", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKeyboard, "vornic.keyboard", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKeyMaps, "vornic.keymaps", QtWarningMsg)

void UseLogLinePattern() {
    if (qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN")) return;
    // Qt's default category counts as none here, so such messages get no prefix.
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
}

}  // namespace vornic
