#pragma once
// Code module ML: the three start-up checks. Each shows its own message box when it fails, so
// the caller only has to stop.

#include <string_view>

#include "platform/instance/InstanceLock.h"
#include "platform/midi/MidiSystem.h"
#include "player/engine/MessageBoxes.h"
#include "player/engine/PlayerState.h"

namespace vornic::ML {

inline constexpr std::string_view kAlreadyRunningText = "Kelvo is already running.";
inline constexpr std::string_view kAlreadyRunningTitle = "Kelvo";
inline constexpr std::string_view kNoDeviceText =
    "Unable to detect a midi output device.\r\n\r\nTerminating...";
inline constexpr std::string_view kOpenFailedText =
    "Unable to open a midi output device.\r\n\r\nTerminating...";
inline constexpr std::string_view kErrorTitle = "Kelvo - Error";

// True when another copy already runs (then this one must not start). The first copy keeps
// the lock for the rest of its run.
bool CheckPrevInstance(MessageBoxes& boxes, instance::InstanceLock& lock);
// True when there is at least one MIDI output device.
bool CheckMidiDevices(MessageBoxes& boxes, midi::MidiSystem& midi);
// True when the MIDI mapper was opened; its handle is then in state.hMidiOut.
bool OpenMidiOut(MessageBoxes& boxes, midi::MidiSystem& midi, PlayerState& state);

// What a box that ends the start shows behind Show Details: the last lines of vornic.midi and
// vornic.synth, which say why (see KeepRecentProblems in platform/logging/Log.h).
std::string WhyTheStartEnded();

}  // namespace vornic::ML
