#include "player/engine/Output.h"

namespace vornic {

Output::Output(PlayerState& state, midi::MidiSystem& midi) : state_(state), midi_(midi) {}

Output::~Output() = default;

uint32_t Output::OnChannel(uint32_t word) const {
    const uint32_t status = word & 0xFF;
    if (status < 0x80 || status >= 0xF0) return word;
    return (word & ~0x0Fu) | (static_cast<uint32_t>(state_.Channel) & 0x0F);
}

void Output::Send(uint32_t word) {
    const uint32_t sent = OnChannel(word);
    midi_.midiOutShortMsg(state_.hMidiOut, sent);
    if (recorder_) recorder_->Send(sent);
}

void Output::Reset() {
    midi_.midiOutReset(state_.hMidiOut);
    if (recorder_) recorder_->Reset();
}

bool Output::StartRecording(const std::filesystem::path& file, std::optional<uint32_t> first) {
    auto recorder = std::make_unique<midi::MidiFileOut>(file);
    if (!recorder->Open()) return false;
    if (first) recorder->Send(OnChannel(*first));
    recorder_ = std::move(recorder);
    recordingFile_ = file;
    return true;
}

void Output::StopRecording() {
    recorder_.reset();
    recordingFile_.clear();
}

}  // namespace vornic
