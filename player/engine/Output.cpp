#include "player/engine/Output.h"

#include <algorithm>

#include "player/engine/MidiMessages.h"

namespace vornic {

Output::Output(PlayerState& state, midi::MidiSystem& midi) : state_(state), midi_(midi) {}

Output::~Output() = default;

uint32_t Output::OnChannel(uint32_t word, uint8_t channel) const {
    const uint32_t status = word & 0xFF;
    if (status < 0x80 || status >= 0xF0) return word;
    return (word & ~0x0Fu) | (channel & 0x0Fu);
}

void Output::SendOn(uint32_t word, uint8_t channel) {
    const uint32_t sent = OnChannel(word, channel);
    midi_.midiOutShortMsg(state_.hMidiOut, sent);
    if (recorder_) recorder_->Send(sent);
}

void Output::NoteOn(Holder holder, uint8_t note, uint8_t velocity) {
    if (note > 127) return;
    const uint8_t channel = state_.Channel & 0x0F;
    Holders& holders = held_[KeyOf(channel, note)];
    const bool sounded = !holders.empty();
    holders.push_back(holder);
    if (velocity > 0 || !sounded) SendOn(NoteOnMessage(note, velocity), channel);
    if (!sounded) SoundsChanged();
}

void Output::NoteOff(Holder holder, uint8_t note) {
    if (note > 127) return;
    const uint8_t current = state_.Channel & 0x0F;
    // The hold is looked for on the current channel first; one made before the channel was
    // set behind this object's back lies on another.
    for (int i = 0; i < 16; ++i) {
        const auto channel = static_cast<uint8_t>((current + i) % 16);
        auto it = held_.find(KeyOf(channel, note));
        if (it == held_.end()) continue;
        Holders& holders = it->second;
        auto own = std::find(holders.begin(), holders.end(), holder);
        if (own == holders.end()) continue;
        holders.erase(own);
        if (!holders.empty()) return;
        held_.erase(it);
        SendOn(NoteOffMessage(note), channel);
        SoundsChanged();
        return;
    }
    // A release whose hold was forgotten: the note off does no harm unless somebody holds the
    // note now.
    if (!held_.contains(KeyOf(current, note))) SendOn(NoteOffMessage(note), current);
}

bool Output::Sounds(uint8_t note) const {
    return note <= 127 && held_.contains(KeyOf(state_.Channel & 0x0F, note));
}

void Output::WhenSoundsChange(std::function<void()> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void Output::SoundsChanged() {
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]();
}

void Output::Send(uint32_t word) {
    const uint32_t kind = word & 0xF0;
    if (kind == kNoteOnStatus || kind == kNoteOffStatus) {
        const auto note = static_cast<uint8_t>((word >> 8) & 0x7F);
        const auto velocity = static_cast<uint8_t>((word >> 16) & 0x7F);
        if (kind == kNoteOnStatus && velocity > 0)
            NoteOn(kNoHolder, note, velocity);
        else
            NoteOff(kNoHolder, note);
        return;
    }
    SendOn(word, state_.Channel);
}

void Output::Reset() {
    midi_.midiOutReset(state_.hMidiOut);
    if (recorder_) recorder_->Reset();
    ForgetHolders();
}

void Output::ForgetHolders() {
    if (held_.empty()) return;
    held_.clear();
    SoundsChanged();
}

void Output::SetChannel(uint8_t channel) {
    channel &= 0x0F;
    if (channel == state_.Channel) return;
    for (const auto& [key, holders] : held_)
        SendOn(NoteOffMessage(static_cast<uint8_t>(key % 128)), static_cast<uint8_t>(key / 128));
    state_.Channel = channel;
    ForgetHolders();
}

bool Output::StartRecording(const std::filesystem::path& file, std::optional<uint32_t> first,
                            std::string* problem) {
    auto recorder = std::make_unique<midi::MidiFileOut>(file, midi::MidiFileOut::Existing::Replace);
    if (!recorder->Open()) {
        if (problem) *problem = recorder->Problem();
        return false;
    }
    if (first) recorder->Send(OnChannel(*first, state_.Channel));
    recorder_ = std::move(recorder);
    recordingFile_ = file;
    return true;
}

void Output::StopRecording() {
    recorder_.reset();
    recordingFile_.clear();
}

}  // namespace vornic
