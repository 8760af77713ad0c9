/*
 * Makes the start-up checks for another running copy, for a MIDI output and for opening it, with a
 * message box for each failure. Mind the results: true from the first means stop, from the other
 * two go on.
 */
#include "player/engine/ML.h"

#include <string>

namespace vornic::ML {

bool CheckPrevInstance(MessageBoxes& boxes, instance::InstanceLock& lock) {
    if (!lock.HeldElsewhere()) return false;
    boxes.Show(std::string(kAlreadyRunningText), std::string(kAlreadyRunningTitle),
               MsgIcon::Information);
    return true;
}

bool CheckMidiDevices(MessageBoxes& boxes, midi::MidiSystem& midi) {
    // A device that is counted may still refuse to open.
    if (midi.midiOutGetNumDevs() != 0) return true;
    boxes.Show(std::string(kNoDeviceText), std::string(kErrorTitle), MsgIcon::Stop);
    return false;
}

bool OpenMidiOut(MessageBoxes& boxes, midi::MidiSystem& midi, PlayerState& state) {
    if (midi.midiOutOpen(&state.hMidiOut, midi::MIDI_MAPPER, 0, 0, midi::CALLBACK_NULL) ==
        midi::MMSYSERR_NOERROR)
        return true;
    boxes.Show(std::string(kOpenFailedText), std::string(kErrorTitle), MsgIcon::Stop);
    return false;
}

}  // namespace vornic::ML
