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
    SendPendingReleases(engine_);
    engine_.out.Reset();
}

void MapperPort::midiOutClose() {
    midi_.midiOutClose(state_.hMidiOut);
}

}  // namespace vornic
