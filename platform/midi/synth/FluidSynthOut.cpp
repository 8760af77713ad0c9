/*
 * The calling thread's side of the synthesizer. Open and ChangeSoundFont hand the slow work to
 * workers, Send queues messages, and Close takes everything down; they meet the workers in one
 * shared block, guarded by its mutex. Each worker's closure holds that block and copies of the
 * settings, so it can outlast the device. The generation, raised by every start and every Close,
 * is handed to a worker so that it can tell whether its device has moved on.
 */
#include "platform/midi/synth/FluidSynthOut.h"

#include <QObject>

#include "platform/logging/Log.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/midi/synth/SynthLog.h"
#include "platform/midi/synth/SynthThread.h"

namespace vornic::midi {

using synth::Shared;

FluidSynthOut::FluidSynthOut(SynthSettings settings, AudioOutputs outputs)
    : settings_(std::move(settings)),
      outputs_(std::move(outputs)),
      shared_(std::make_shared<Shared>()) {
    RouteSynthLibraryLogs();
    context_ = std::make_unique<QObject>();
    shared_->context = context_.get();
}

FluidSynthOut::~FluidSynthOut() {
    Close();
    // Workers may still hold the shared block after this object is gone, so the pointer to the
    // context is cleared under the lock before the context itself is destroyed.
    std::lock_guard lock(shared_->mutex);
    shared_->context = nullptr;
}

bool FluidSynthOut::Open() {
    // A start that failed leaves the state at Failed, not Closed, so Close has to come before
    // another Open.
    if (CurrentState() != State::Closed || settings_.soundFont.empty()) return false;
    if (auto problem = SoundFontProblem(settings_.soundFont); !problem.empty()) {
        qCWarning(lcSynth, "the SoundFont %s did not load: %s; the synthesizer does not start",
                  settings_.soundFont.c_str(), problem.c_str());
        return false;
    }
    if (!settings_.missingSoundFont.empty())
        qCWarning(lcSynth, "the SoundFont %s that the settings name is not there: playing %s",
                  settings_.missingSoundFont.c_str(), settings_.soundFont.c_str());
    uint64_t generation = 0;
    {
        std::lock_guard lock(shared_->mutex);
        // Starting is set before the worker exists, so a message sent right after Open is queued
        // rather than refused.
        shared_->state = State::Starting;
        shared_->soundFont = settings_.soundFont;
        shared_->queue.clear();
        shared_->sounds = {};
        shared_->presets.reset();
        generation = ++shared_->generation;
    }
    synth::DeviceEvents events{[this] { ReportStarted(); }, [this] { ReportFailure(); },
                               [this] { ReportLoss(); }};
    auto work = [shared = shared_, settings = settings_, outputs = outputs_, generation,
                 events = std::move(events)] {
        synth::RunDevice(shared, settings, outputs, generation, events);
    };
    if (!synth::StartWorker(std::move(work), "for the synthesizer")) {
        // No worker will ever finish this start; back at Closed, the device can be opened again.
        std::lock_guard lock(shared_->mutex);
        shared_->state = State::Closed;
        return false;
    }
    return true;
}

bool FluidSynthOut::Send(uint32_t word) {
    std::lock_guard lock(shared_->mutex);
    // The channel's program and bank are noted before the state is checked, so even a refused
    // message updates them; Open and Close clear them.
    Shared::ChannelSound& sound = shared_->sounds[word & 0x0F];
    // The status is in the low byte, the data bytes above it: 0x644590 is a note on for channel 0
    // with data1 0x45 = 69 and data2 0x64 = 100.
    const int data1 = (word >> 8) & 0x7F, data2 = (word >> 16) & 0x7F;
    if ((word & 0xF0) == 0xC0) sound.program = data1;
    // Controller 0 sets the upper seven bits of the bank and controller 32 the lower seven, each
    // keeping the other's: values 1 and then 2 give 128, then 130.
    if ((word & 0xF0) == 0xB0 && data1 == 0) sound.bank = (sound.bank & 0x7F) | data2 << 7;
    if ((word & 0xF0) == 0xB0 && data1 == 32) sound.bank = (sound.bank & ~0x7F) | data2;
    if (shared_->state != State::Starting && shared_->state != State::Ready) return false;
    shared_->queue.push_back({word, nullptr});
    ++shared_->sent;
    shared_->work.notify_all();
    return true;
}

bool FluidSynthOut::Reset() {
    {
        // The lock ends with this block because the Send calls below take the same mutex.
        std::lock_guard lock(shared_->mutex);
        if (shared_->state != State::Starting && shared_->state != State::Ready) return false;
    }
    const bool sent = MidiOutDevice::Reset();
    // Send stands first in the expression so that the voices are cut even when one of the reset's
    // messages was refused.
    return Send(synth::kCutVoices) && sent;
}

void FluidSynthOut::Close() {
    std::shared_ptr<audio::AudioStream> output;
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->generation;
        shared_->state = State::Closed;
        for (auto& item : shared_->queue)
            if (item.swap) item.swap->done = true;
        shared_->queue.clear();
        shared_->played = shared_->sent;  // what was queued is dropped
        shared_->changing = false;
        shared_->sounds = {};
        shared_->presets.reset();
        shared_->outputName.clear();
        // The output is only moved out here and stopped after the lock is released: stopping can
        // wait for a render to end, and the audio thread takes this lock too.
        output = std::move(shared_->output);
        shared_->renderer.reset();
        shared_->work.notify_all();
        shared_->settled.notify_all();
    }
    if (output) output->Stop();
}

FluidSynthOut::State FluidSynthOut::CurrentState() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

bool FluidSynthOut::ChangeSoundFont(const std::filesystem::path& soundFont, ChangeDone done) {
    uint64_t generation = 0;
    {
        std::lock_guard lock(shared_->mutex);
        // The check and the claim share one lock, so two changes cannot both pass. If no worker
        // starts, the claim is withdrawn below, or every later change would be refused.
        if (shared_->state != State::Ready || shared_->changing) return false;
        shared_->changing = true;
        generation = shared_->generation;
    }
    auto work = [shared = shared_, settings = settings_, soundFont, generation,
                 done = std::move(done)] {
        synth::LoadSoundFont(shared, settings, soundFont, generation, done);
    };
    if (!synth::StartWorker(std::move(work), "to load the SoundFont")) {
        std::lock_guard lock(shared_->mutex);
        shared_->changing = false;
        return false;
    }
    return true;
}

Presets FluidSynthOut::SoundFontPresets() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->presets;
}

std::filesystem::path FluidSynthOut::SoundFont() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->soundFont;
}

}  // namespace vornic::midi
