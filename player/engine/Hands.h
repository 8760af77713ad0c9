#pragma once
// Two hands on one keyboard. A split gives the keys below a split point a part of their own: its
// channel, its sound, an octave shift and a chord type (a bass line, note by note, under the
// chords of the upper part). A layer doubles every note of the upper part on a second channel,
// with a sound and a share of the velocity of its own (strings under the piano). The upper part
// is the panel's: its channel, its instrument, its chord type.
//
// The split is a place on the keyboard, as on a keyboard with a split: the octave buttons and
// the transposition move both parts' notes, not the split. A note that comes as it is (a MIDI
// keyboard's, a key map's "note" or "chord") falls to the lower part when it lies below the note
// the split key plays now.
//
// The engine routes each strike to its part (NoteEngine.cpp); the layer is doubled at the output
// (Output::SetLayer), so whatever plays on the upper part's channel is layered, the strums and
// the arpeggiator's notes included.

#include <cstdint>
#include <vector>

#include "player/engine/Output.h"
#include "player/engine/PlayerState.h"
#include "player/engine/Sound.h"

namespace vornic {

inline constexpr int kLowestPartOctaves = -3;
inline constexpr int kHighestPartOctaves = 3;
inline constexpr int kLowestLayerVelocity = 10;  // percent of the strike's
inline constexpr int kHighestLayerVelocity = 200;

// The parts' sounds.
Sound LowerSound(const PlayerState& state);
Sound LayerSound(const PlayerState& state);
// Whether a strike whose lowest note lies at `base` before the transposition (key index + 36 +
// OctaveShift, or the note as it came) falls to the lower part.
bool InLowerPart(const PlayerState& state, int64_t base);
// Whether on-screen key `index` plays the lower part.
bool LowerKey(const PlayerState& state, int index);
// The channel on-screen key `index` plays on now.
uint8_t ChannelOfKey(const PlayerState& state, int index);
// The channels the parts play on beside the upper part's, each once (none without a split or a
// layer, and none that is the upper part's own).
std::vector<uint8_t> PartChannels(const PlayerState& state);
// The messages that put each part on its sound, on its channel: what a new output and a
// recording start with after the upper part's instrument.
std::vector<uint32_t> PartSoundMessages(const PlayerState& state);
// Sends them: bank select when the part's bank needs one (as SendSound), then its program.
void SendPartSounds(Output& out, const PlayerState& state, bool alwaysBank = false);
// What the output is told of the parts: the channels beside the upper part's, and the layer.
void TellOutputOfParts(Output& out, const PlayerState& state);

}  // namespace vornic
