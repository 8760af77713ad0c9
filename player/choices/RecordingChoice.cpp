/*
 * Turns the capture of outgoing MIDI on and off from one menu item. The click handler and the
 * caption both ask the output whether it is recording, so no flag of its own can drift from the
 * truth. A start runs from the file question to StartRecording, which gathers the messages that
 * set up the current sounds and hands them to the output with the path. The state callback and the
 * spoken announcement follow only once the output has accepted the file.
 */
#include "player/choices/RecordingChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

#include "platform/forms/Accessible.h"
#include "platform/forms/FileDialog.h"
#include "platform/forms/Menu.h"
#include "platform/logging/Log.h"
#include "platform/midi/file/MidiFileOut.h"
#include "player/engine/Hands.h"
#include "player/engine/MidiMessages.h"
#include "player/engine/Sound.h"
#include "player/window/Mnu.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

constexpr const char* kRecordCaption = "&Record to MIDI File...";
constexpr const char* kStopRecordingCaption = "&Stop Recording";

}  // namespace

// An empty `ask` is replaced here, so AskAndRecord can call ask_ without testing it.
RecordingChoice::RecordingChoice(Parts parts, AskFile ask) : p_(parts), ask_(std::move(ask)) {
    if (!ask_)
        ask_ = [](QWidget* owner, const QString& suggested) {
            return forms::AskFileToSave(owner, QStringLiteral("Record to MIDI File"), suggested,
                                        QStringLiteral("Standard MIDI Files (*.mid *.midi)"));
        };
}

void RecordingChoice::Connect(Mnu& mnu) {
    connect(mnu.recordItem, &forms::MenuItem::Click, this, [this] {
        if (p_.out.Recording())
            StopRecording();
        else
            AskAndRecord();
    });
}

void RecordingChoice::ShowChoices(Mnu& mnu) {
    mnu.recordItem->SetCaption(
        QString::fromLatin1(p_.out.Recording() ? kStopRecordingCaption : kRecordCaption));
}

void RecordingChoice::AskAndRecord() {
    const auto file =
        ask_(&p_.pl, QString::fromStdString(DefaultRecordingFile(QDateTime::currentDateTime())));
    // Without an answer from the dialog nothing is started and nothing is said.
    if (file) StartRecording(file->toStdString());
}

bool RecordingChoice::StartRecording(const std::filesystem::path& file, bool withInstrument) {
    // The recorder that is the output itself already records there.
    if (p_.midi.NameOf(p_.state.hMidiOut) == std::string(midi::kMidiFilePrefix) + file.string()) {
        TellUser(p_.boxes, QStringLiteral("\"%1\" is the MIDI output itself: it records already.")
                               .arg(QString::fromStdString(file.string())));
        return false;
    }
    // -1 means that no instrument goes into the file; the range test below then skips it.
    const int instrument = withInstrument && p_.pl.List1 ? p_.pl.List1->ListIndex() : -1;
    // A new file plays from bank 0: the bank select goes first only for another bank. The
    // parts' sounds follow, each on its channel.
    std::vector<uint32_t> first;
    // Only 0 to 127 fits a program change. The low four bits of each word hold the channel and are
    // replaced by the current one: with Channel 9, a status byte of 0xC0 becomes 0xC9.
    if (instrument >= 0 && instrument <= 127)
        for (uint32_t word :
             SoundMessages({p_.state.Bank, static_cast<uint8_t>(instrument)}, p_.state.Bank != 0))
            first.push_back((word & ~0x0Fu) | (p_.state.Channel & 0x0Fu));
    // These words go in unchanged: setting their low four bits as above would move every part to
    // one channel.
    if (withInstrument)
        for (uint32_t word : PartSoundMessages(p_.state)) first.push_back(word);
    std::string problem;
    if (!p_.out.StartRecording(file, first, &problem)) {
        qCWarning(lcMidi, "cannot write the recording %s: %s", file.c_str(), problem.c_str());
        TellUser(p_.boxes, QStringLiteral("Unable to write \"%1\": nothing is recorded.")
                               .arg(QString::fromStdString(file.string())));
        return false;
    }
    qCInfo(lcMidi, "recording into %s", file.c_str());
    // Runs after the output has changed, so a listener that asks it sees the new state. The test
    // is needed because calling an empty std::function throws.
    if (onStateChanged) onStateChanged();
    forms::Announce(
        &p_.pl,
        QStringLiteral("Recording to %1").arg(QString::fromStdString(file.filename().string())));
    return true;
}

void RecordingChoice::StopRecording() {
    // Whether a recording runs is not tested here: the callback and the announcement go out either
    // way, so the menu handler asks first.
    p_.out.StopRecording();
    if (onStateChanged) onStateChanged();
    forms::Announce(&p_.pl, QStringLiteral("Recording stopped"));
}

std::filesystem::path RecordingChoice::DefaultRecordingFile(const QDateTime& now) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // Qt may return an empty path, or a folder that does not exist, hence both tests.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const QString name =
        QStringLiteral("Vornic %1.mid").arg(now.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
    return (QDir(folder).filePath(name)).toStdString();
}

}  // namespace vornic
