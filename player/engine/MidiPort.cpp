#include "player/engine/MidiPort.h"

#include "player/engine/ML.h"

namespace vornic {

bool MapperPort::CheckPrevInstance() {
    return ML::CheckPrevInstance(boxes_, lock_);
}

bool MapperPort::CheckMidiDevices() {
    return ML::CheckMidiDevices(boxes_, midi_);
}

bool MapperPort::OpenMidiOut() {
    return ML::OpenMidiOut(boxes_, midi_, state_);
}

void MapperPort::midiOutReset() {
    // Nothing timed starts after the reset, and the arpeggiator's note is let go before it.
    StopTimedPlaying(engine_);
    SendPendingReleases(engine_);
    engine_.out.Reset();
    // The reset lifted the sustain pedal on every channel, a latched one too.
    state_.SustainPedal = false;
    state_.PedalLatched = false;
    for (const auto& listener : resetListeners_) listener();
}

void MapperPort::midiOutClose() {
    midi_.midiOutClose(state_.hMidiOut);
}

}  // namespace vornic
