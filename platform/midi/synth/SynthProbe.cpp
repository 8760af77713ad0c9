/*
 * Looks into a running synthesizer through the state it shares with its thread. Questions about
 * sound first wait until the messages sent so far have been played, then take a reference to the
 * renderer and ask it with the shared mutex released. The outcome of the start and the output's
 * name are read straight from the shared state under that mutex.
 */
#include "platform/midi/synth/SynthProbe.h"

#include "platform/midi/synth/SynthThread.h"

namespace vornic::midi {

namespace {

using synth::Renderer;
using synth::Shared;

// Until every message sent so far has been played; false unless ready.
bool WaitPlayed(Shared& shared) {
    std::unique_lock lock(shared.mutex);
    // Noted under the lock, so messages sent later do not lengthen the wait, and a change of
    // generation ends it.
    const uint64_t generation = shared.generation, upTo = shared.sent;
    shared.settled.wait_for(lock, std::chrono::seconds(30), [&] {
        return shared.generation != generation || shared.state != Shared::State::Ready ||
               shared.played >= upTo;
    });
    // The wait also ends on a timeout or a change of state, so waking alone does not mean the
    // messages were played.
    return shared.generation == generation && shared.state == Shared::State::Ready &&
           shared.played >= upTo;
}

// What renders, once every message sent so far has been played; null unless ready.
std::shared_ptr<Renderer> PlayedRenderer(Shared& shared) {
    if (!WaitPlayed(shared)) return nullptr;
    // WaitPlayed has let go of the mutex, so it is taken again. The shared pointer returned keeps
    // the renderer alive for the caller.
    std::lock_guard lock(shared.mutex);
    return shared.renderer;
}

}  // namespace

bool SynthProbe::WaitUntilReady(std::chrono::milliseconds timeout) const {
    Shared& shared = *synth_.shared_;
    std::unique_lock lock(shared.mutex);
    shared.settled.wait_for(lock, timeout, [&] { return shared.state != Shared::State::Starting; });
    return shared.state == Shared::State::Ready;
}

bool SynthProbe::Render(float* left, float* right, int frames) {
    auto renderer = PlayedRenderer(*synth_.shared_);
    // Any other output has a stream that pulls the sound itself, so rendering by hand is refused.
    if (!renderer || AudioDriver() != kNoAudioDriver) return false;
    renderer->Render(left, right, 1, frames);
    return true;
}

int SynthProbe::ActiveVoices() const {
    auto renderer = PlayedRenderer(*synth_.shared_);
    if (!renderer) return 0;
    return renderer->Query(
        [](synth::Engine& e) { return fluid_synth_get_active_voice_count(e.synth); }, 0);
}

int SynthProbe::ChannelProgram(int channel) const {
    // A channel outside 0 to 15 gives -1 at once, without waiting for the messages.
    auto renderer = channel >= 0 && channel <= 15 ? PlayedRenderer(*synth_.shared_) : nullptr;
    if (!renderer) return -1;
    return renderer->Query([channel](synth::Engine& e) { return e.Program(channel); }, -1);
}

std::optional<SoundFontPreset> SynthProbe::ChannelPreset(int channel) const {
    auto renderer = channel >= 0 && channel <= 15 ? PlayedRenderer(*synth_.shared_) : nullptr;
    if (!renderer) return std::nullopt;
    std::optional<SoundFontPreset> plays;
    renderer->Query(
        [&](synth::Engine& e) {
            // The name is copied into a string inside the query, so the result does not depend on
            // FluidSynth's preset afterwards. A channel without a preset leaves the result empty.
            if (fluid_preset_t* p = fluid_synth_get_channel_preset(e.synth, channel))
                plays = SoundFontPreset{fluid_preset_get_banknum(p), fluid_preset_get_num(p),
                                        fluid_preset_get_name(p)};
            return 0;
        },
        0);
    return plays;
}

std::string SynthProbe::AudioDriver() const {
    Shared& shared = *synth_.shared_;
    std::lock_guard lock(shared.mutex);
    return shared.outputName;
}

int SynthProbe::RunningWorkers() {
    return synth::RunningWorkers();
}

}  // namespace vornic::midi
