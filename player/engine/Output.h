#pragma once
// The program's way out to MIDI. Every short message the player sends passes here: it goes out
// on the chosen MIDI channel to the open device, and into the recording while one runs, so the
// recording holds exactly what was played. A reset stops every note on all sixteen channels of
// both.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/midi/MidiFileOut.h"
#include "platform/midi/MidiSystem.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class Output {
  public:
    Output(PlayerState& state, midi::MidiSystem& midi);
    ~Output();

    // A channel message as the player forms it (on channel 1): sent on state.Channel.
    void Send(uint32_t word);
    // midiOutReset on the open device, and the same 32 messages into the recording.
    void Reset();

    // Starts a Standard MIDI File recording of everything sent from now on, beginning with
    // `first` (the current program change, so the file plays back with the right instrument).
    // False when the file cannot be written; nothing else changes then.
    bool StartRecording(const std::filesystem::path& file, std::optional<uint32_t> first);
    void StopRecording();
    bool Recording() const { return recorder_ != nullptr; }
    const std::filesystem::path& RecordingFile() const { return recordingFile_; }

  private:
    uint32_t OnChannel(uint32_t word) const;

    PlayerState& state_;
    midi::MidiSystem& midi_;
    std::unique_ptr<midi::MidiFileOut> recorder_;
    std::filesystem::path recordingFile_;
};

}  // namespace vornic
