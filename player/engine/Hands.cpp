/*
 * Answers, from the player state alone, which part a key or note belongs to and which channel and
 * sound that part has. The first functions decide the routing of a strike; the later ones turn the
 * same split and layer settings into messages or into calls on the output. Nothing is cached, so a
 * changed split, layer or channel reaches the output only when the sending functions are called
 * again.
 */
#include "player/engine/Hands.h"

#include <algorithm>

#include "player/engine/MidiMessages.h"
#include "player/engine/NoteEngine.h"

namespace vornic {

namespace {

uint32_t OnChannel(uint32_t word, uint8_t channel) {
    // The channel is the low four bits of the status byte, the word's lowest byte: 0xC0 for
    // channel 2 becomes 0xC2, and the data bytes above stay.
    return (word & ~0x0Fu) | (channel & 0x0Fu);
}

}  // namespace

Sound LowerSound(const PlayerState& state) {
    return {state.Hands.lower.bank, state.Hands.lower.program};
}

Sound LayerSound(const PlayerState& state) {
    return {state.Hands.layered.bank, state.Hands.layered.program};
}

bool InLowerPart(const PlayerState& state, int64_t base) {
    // The split key itself belongs to the upper part, as in LowerKey. Both sides are notes before
    // the transposition, so they compare directly.
    return state.Hands.split && base < BaseNote(state, state.Hands.splitKey);
}

bool LowerKey(const PlayerState& state, int index) {
    return state.Hands.split && index < state.Hands.splitKey;
}

uint8_t ChannelOfKey(const PlayerState& state, int index) {
    return LowerKey(state, index) ? state.Hands.lower.channel & 0x0F : state.Channel & 0x0F;
}

std::vector<uint8_t> PartChannels(const PlayerState& state) {
    std::vector<uint8_t> channels;
    auto add = [&](uint8_t channel) {
        channel &= 0x0F;
        // Split and layer may share a channel, so it is looked up before it is added.
        if (channel != (state.Channel & 0x0F) &&
            std::ranges::find(channels, channel) == channels.end())
            channels.push_back(channel);
    };
    if (state.Hands.split) add(state.Hands.lower.channel);
    if (state.Hands.layer) add(state.Hands.layered.channel);
    return channels;
}

std::vector<uint32_t> PartSoundMessages(const PlayerState& state) {
    std::vector<uint32_t> words;
    auto add = [&](const Sound& sound, uint8_t channel) {
        if ((channel & 0x0F) == (state.Channel & 0x0F)) return;  // the upper part's own
        for (uint32_t word : SoundMessages(sound, sound.bank != 0))
            words.push_back(OnChannel(word, channel));
    };
    // The layer comes last: where both parts share a channel, its program change is the later one
    // and stands.
    if (state.Hands.split) add(LowerSound(state), state.Hands.lower.channel);
    if (state.Hands.layer) add(LayerSound(state), state.Hands.layered.channel);
    return words;
}

void SendPartSounds(Output& out, const PlayerState& state, bool alwaysBank) {
    auto send = [&](const Sound& sound, uint8_t channel) {
        channel &= 0x0F;
        if (channel == (state.Channel & 0x0F)) return;
        // A part on bank 0 still needs the bank select when the output has another bank selected
        // on that channel; without it the program would be taken from the old bank.
        const bool withBank = alwaysBank || sound.bank != 0 || out.BankSelected(channel) != 0;
        for (uint32_t word : SoundMessages(sound, withBank)) out.SendTo(channel, word);
    };
    if (state.Hands.split) send(LowerSound(state), state.Hands.lower.channel);
    if (state.Hands.layer) send(LayerSound(state), state.Hands.layered.channel);
}

void TellOutputOfParts(Output& out, const PlayerState& state) {
    out.SetPartChannels(PartChannels(state));
    if (state.Hands.layer)
        out.SetLayer(Output::Layer{static_cast<uint8_t>(state.Hands.layered.channel & 0x0F),
                                   state.Hands.layered.velocityPercent});
    else
        out.SetLayer(std::nullopt);
}

}  // namespace vornic
