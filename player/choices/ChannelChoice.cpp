/*
 * Lets the user pick the MIDI channel from a menu, and saves and restores that pick. A click on an
 * item leads to SelectChannel, which ends what sounds before it switches. The menu and the kept
 * setting count channels from 1, the shared state from 0, so each crossing adds or subtracts one.
 */
#include "player/choices/ChannelChoice.h"

#include "platform/forms/Accessible.h"
#include "platform/forms/Menu.h"
#include "player/handlers/SoundControls.h"
#include "player/resources/MnuDescription.h"
#include "player/window/Mnu.h"

namespace vornic {

namespace {

QString ChannelItemName(int channel) {
    return QStringLiteral("channel%1").arg(channel);
}

}  // namespace

void ChannelChoice::Connect(Mnu& mnu) {
    for (int channel = 1; channel <= resources::kMidiChannels; ++channel)
        connect(mnu.channelMenu->Item(ChannelItemName(channel)), &forms::MenuItem::Click, this,
                [this, channel] { SelectChannel(channel); });
}

void ChannelChoice::ShowChoices(Mnu& mnu) {
    for (int channel = 1; channel <= resources::kMidiChannels; ++channel)
        mnu.channelMenu->Item(ChannelItemName(channel))
            ->SetChecked(channel == p_.state.Channel + 1);
}

void ChannelChoice::SelectChannel(int channel) {
    if (channel < 1 || channel > resources::kMidiChannels) return;
    // Picking the current channel again returns here, before any note is stopped.
    if (channel == p_.state.Channel + 1) return;
    const bool latched = p_.state.PedalLatched;
    // What sounds goes off on the channel it sounds on.
    if (onChannelChanging) onChannelChanging();
    p_.held.Stop();
    SendPendingReleases(p_.engine);
    p_.out.SetChannel(static_cast<uint8_t>(channel - 1));
    // In MIDI an instrument is set per channel, so it is sent again, after the switch: picking 10
    // sends it on channel value 9.
    p_.sound.SendCurrentInstrument();
    if (onStateChanged) onStateChanged();
    forms::Announce(QStringLiteral("MIDI channel %1").arg(channel) +
                    (latched ? QStringLiteral(", sustain pedal released") : QString()));
}

void ChannelChoice::Restore() {
    // With no kept channel the state stays as it is, but onStateChanged still runs.
    if (const auto channel = p_.kept.Channel())
        p_.state.Channel = static_cast<uint8_t>(*channel - 1);
    if (onStateChanged) onStateChanged();
}

void ChannelChoice::Save() {
    p_.kept.SetChannel(p_.state.Channel + 1);
}

}  // namespace vornic
