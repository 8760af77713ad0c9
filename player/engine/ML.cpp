/*
 * Guards the program's start: each check shows its own box on failure and reports back by its
 * result. Mind the sense of the results: true from CheckPrevInstance means stop, while true from
 * the two MIDI checks means go on.
 */
#include "player/engine/ML.h"

#include <string>

#include "platform/logging/Log.h"

namespace vornic::ML {

std::string WhyTheStartEnded() {
    return RecentProblems({QStringLiteral("vornic.midi"), QStringLiteral("vornic.synth")})
        .join(QLatin1Char('\n'))
        .toStdString();
}

bool CheckPrevInstance(MessageBoxes& boxes, instance::InstanceLock& lock) {
    if (!lock.HeldElsewhere()) return false;
    boxes.Show(std::string(kAlreadyRunningText), std::string(kAlreadyRunningTitle),
               MsgIcon::Information);
    return true;
}

bool CheckMidiDevices(MessageBoxes& boxes, midi::MidiSystem& midi) {
    if (midi.midiOutGetNumDevs() != 0) return true;
    boxes.Show(std::string(kNoDeviceText), std::string(kErrorTitle), MsgIcon::Stop,
               WhyTheStartEnded());
    return false;
}

bool OpenMidiOut(MessageBoxes& boxes, midi::MidiSystem& midi, PlayerState& state) {
    // The handle goes straight into the state the engine plays from.
    if (midi.midiOutOpen(&state.hMidiOut, midi::MIDI_MAPPER, 0, 0, midi::CALLBACK_NULL) ==
        midi::MMSYSERR_NOERROR)
        return true;
    // The line that says why, for the terminal and for the box's details.
    if (const std::string name = midi.MapperDeviceName(); !name.empty()) {
        const std::string& why = midi.OpenProblem();
        // Logged before the box is built, so that WhyTheStartEnded can pick this line up for the
        // details. The joined text is a temporary that lives until the logging call ends.
        qCWarning(lcMidi, "the MIDI output \"%s\" did not open%s", name.c_str(),
                  why.empty() ? "" : (" (" + why + ")").c_str());
    }
    boxes.Show(std::string(kOpenFailedText), std::string(kErrorTitle), MsgIcon::Stop,
               WhyTheStartEnded());
    return false;
}

}  // namespace vornic::ML
