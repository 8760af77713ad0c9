#include "player/engine/Output.h"

#include <algorithm>

#include "player/engine/MidiMessages.h"

namespace vornic {

Output::Output(PlayerState& state, midi::MidiSystem& midi) : state_(state), midi_(midi) {}

Output::~Output() = default;

Output::Locked::~Locked() {
    const bool changed = out_.changed_;
    out_.changed_ = false;
    lock_.unlock();
    if (changed) out_.TellListeners();
}

void Output::SetPoster(Poster poster) {
    Locked lock(*this);
    poster_ = std::move(poster);
}

void Output::TellListeners() {
    if (!poster_ || std::this_thread::get_id() == owner_) {
        for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]();
        return;
    }
    if (posted_.exchange(true)) return;
    poster_([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        posted_ = false;
        for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i]();
    });
}

uint32_t Output::OnChannel(uint32_t word, uint8_t channel) const {
    const uint32_t status = word & 0xFF;
    if (status < 0x80 || status >= 0xF0) return word;
    return (word & ~0x0Fu) | (channel & 0x0Fu);
}

void Output::SendOn(uint32_t word, uint8_t channel) {
    const uint32_t sent = OnChannel(word, channel);
    if ((sent & 0xF0) == kControlChangeStatus) {
        // The bank a channel's next program change picks from.
        uint16_t& bank = bankSelected_[sent & 0x0F];
        const auto controller = (sent >> 8) & 0x7F, value = (sent >> 16) & 0x7F;
        if (controller == kBankSelectController)
            bank = static_cast<uint16_t>((bank & 0x7F) | value << 7);
        if (controller == kBankSelectLowController)
            bank = static_cast<uint16_t>((bank & ~0x7F) | value);
    }
    midi_.midiOutShortMsg(state_.hMidiOut, sent);
    if (recorder_) recorder_->Send(sent);
}

void Output::NoteOn(Holder holder, uint8_t note, uint8_t velocity) {
    Locked lock(*this);
    NoteOnLocked(holder, note, velocity);
}

void Output::NoteOnLocked(Holder holder, uint8_t note, uint8_t velocity) {
    if (note > 127) return;
    const uint8_t channel = state_.Channel & 0x0F;
    Holders& holders = held_[KeyOf(channel, note)];
    const bool sounded = !holders.empty();
    holders.push_back(holder);
    // Struck again: its note off goes first, so no (channel, note) ever has two note ons
    // without a note off between them (a sequencer reading the stream would see a note that
    // never ends, and a synthesizer that stacks voices would keep one).
    if (sounded && velocity > 0) SendOn(NoteOffMessage(note), channel);
    if (velocity > 0 || !sounded) SendOn(NoteOnMessage(note, velocity), channel);
    // A note the pedal rang on is held again: it sounded all along.
    const bool rang = sustained_.erase(KeyOf(channel, note)) > 0;
    if (!sounded && !rang) SoundsChanged();
}

void Output::NoteOff(Holder holder, uint8_t note) {
    Locked lock(*this);
    NoteOffLocked(holder, note);
}

void Output::NoteOffLocked(Holder holder, uint8_t note) {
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
        // Under the pedal the note off is taken, and the note rings on until the pedal lifts.
        if (pedalDown_[channel])
            sustained_.insert(KeyOf(channel, note));
        else
            SoundsChanged();
        return;
    }
    // A release whose hold was forgotten: the note off does no harm unless somebody holds the
    // note now.
    if (!held_.contains(KeyOf(current, note))) SendOn(NoteOffMessage(note), current);
}

bool Output::Sounds(uint8_t note) const {
    if (note > 127) return false;
    std::lock_guard lock(mutex_);
    const int key = KeyOf(state_.Channel & 0x0F, note);
    return held_.contains(key) || sustained_.contains(key);
}

void Output::WhenSoundsChange(std::function<void()> listener) {
    if (listener) listeners_.push_back(std::move(listener));
}

void Output::SoundsChanged() {
    changed_ = true;
}

void Output::Send(uint32_t word) {
    Locked lock(*this);
    const uint32_t kind = word & 0xF0;
    if (kind == kNoteOnStatus || kind == kNoteOffStatus) {
        const auto note = static_cast<uint8_t>((word >> 8) & 0x7F);
        const auto velocity = static_cast<uint8_t>((word >> 16) & 0x7F);
        if (kind == kNoteOnStatus && velocity > 0)
            NoteOnLocked(kNoHolder, note, velocity);
        else
            NoteOffLocked(kNoHolder, note);
        return;
    }
    if (kind == kControlChangeStatus && ((word >> 8) & 0x7F) == kSustainController) {
        SendPedal(word);
        return;
    }
    SendOn(word, state_.Channel);
}

void Output::SendPedal(uint32_t word) {
    const uint8_t channel = state_.Channel & 0x0F;
    SendOn(word, channel);
    const bool down = ((word >> 16) & 0x7F) >= 64;
    pedalDown_[channel] = down;
    if (down) return;
    // What the pedal held stops now.
    const size_t before = sustained_.size();
    std::erase_if(sustained_, [channel](int key) { return key / 128 == channel; });
    if (sustained_.size() != before) SoundsChanged();
}

uint16_t Output::BankSelected() const {
    std::lock_guard lock(mutex_);
    return bankSelected_[state_.Channel & 0x0F];
}

void Output::Reset() {
    Locked lock(*this);
    midi_.midiOutReset(state_.hMidiOut);
    if (recorder_) recorder_->Reset();
    pedalDown_ = {};  // the reset lifted it on every channel
    ForgetHolders();
}

void Output::ForgetHolders() {
    if (held_.empty() && sustained_.empty()) return;
    held_.clear();
    sustained_.clear();
    SoundsChanged();
}

void Output::SetChannel(uint8_t channel) {
    Locked lock(*this);
    channel &= 0x0F;
    if (channel == state_.Channel) return;
    for (const auto& [key, holders] : held_)
        SendOn(NoteOffMessage(static_cast<uint8_t>(key % 128)), static_cast<uint8_t>(key / 128));
    // A pedal left down on the old channel would ring its notes on for ever: it lifts there, and
    // stays down on the new one for as long as the player holds it.
    const uint8_t old = state_.Channel & 0x0F;
    const bool pedal = pedalDown_[old];
    if (pedal) SendPedalOn(false, old);
    state_.Channel = channel;
    ForgetHolders();
    if (pedal) SendPedalOn(true, channel);
}

void Output::SendPedalOn(bool down, uint8_t channel) {
    SendOn(SustainPedalMessage(down), channel);
    pedalDown_[channel] = down;
}

bool Output::StartRecording(const std::filesystem::path& file, const std::vector<uint32_t>& first,
                            std::string* problem) {
    auto recorder = std::make_unique<midi::MidiFileOut>(file, midi::MidiFileOut::Existing::Replace);
    if (!recorder->Open()) {
        if (problem) *problem = recorder->Problem();
        return false;
    }
    Locked lock(*this);
    for (uint32_t word : first) recorder->Send(OnChannel(word, state_.Channel));
    recorder_ = std::move(recorder);
    recordingFile_ = file;
    return true;
}

void Output::StopRecording() {
    std::unique_ptr<midi::MidiFileOut> recorder;
    {
        Locked lock(*this);
        recorder = std::move(recorder_);
        recordingFile_.clear();
    }
    // Closed outside the lock: the file's close can wait on the disk.
}

bool Output::Recording() const {
    std::lock_guard lock(mutex_);
    return recorder_ != nullptr;
}

}  // namespace vornic
