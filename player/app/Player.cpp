#include "player/app/Player.h"

#include <QObject>

#include "platform/forms/Accessible.h"

namespace vornic {

Player::Player(PlayerParts::Options options) : parts(std::move(options)) {
    PL& pl = parts.pl;
    // The start-up and the restore set every control once: none of it is news to a screen
    // reader, which hears from the first activation on.
    forms::HoldAnnouncements(pl, true);
    QObject::connect(&pl, &PL::Load, &pl, [this] {
        started_ = parts.lifecycle.Load();
        if (started_) Loaded();
    });
    QObject::connect(&pl, &PL::Activate, &pl, [this] {
        const bool first = parts.state.FirstActivate;
        parts.lifecycle.Activate();
        // The first activation restored the mode; a key map kept in place of the modes plays
        // from now on.
        if (first && !parts.state.FirstActivate) {
            parts.keyChoices.RestoreKeyMap();
            parts.choices.AfterFirstActivation();
            forms::HoldAnnouncements(parts.pl, false);
        }
    });
    QObject::connect(&pl, &PL::QueryUnload, &pl, [this](bool& cancel, int mode) {
        // The choices first: the lifecycle's shut-down ends the program.
        if (started_) parts.choices.Save();
        parts.lifecycle.QueryUnload(cancel, mode);
    });
}

// The window has loaded and the output is open; nothing has been sent yet.
void Player::Loaded() {
    parts.choices.Restore();
    const StartChoices& asked = parts.startChoices;
    parts.inputChoice.StartInput(asked.inputDevice);
    // The label names the device this run plays on, not the stored choice.
    if (!asked.outputDevice.empty())
        parts.pl.Label4->SetCaption(
            QString::fromStdString(parts.midi.NameOf(parts.state.hMidiOut)));
    // The first activation's program change is then the recording's first message.
    if (!asked.recordFile.empty())
        parts.recordingChoice.StartRecording(asked.recordFile, /*withInstrument=*/false);
}

bool Player::Start() {
    parts.pl.LoadForm();
    if (!started_) return false;
    parts.pl.ShowForm();
    return true;
}

void Player::RequestClose() {
    if (started_) parts.pl.close();
}

}  // namespace vornic
