#pragma once
// One FluidSynth with its SoundFont, playing the messages it is handed, and what the audio
// stream pulls from it: the engine in use, through the limiter. Parts of the built-in
// synthesizer's device (FluidSynthOut), which owns them.

#include <fluidsynth.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/AudioStream.h"
#include "platform/midi/synth/Limiter.h"
#include "platform/midi/synth/SoundFontPresets.h"
#include "platform/midi/synth/SynthSettings.h"

namespace vornic::midi::synth {

// Queued in place of a reset's voice cut: no channel message has this status byte.
inline constexpr uint32_t kCutVoices = 0xFF;

inline bool IsNoteOn(uint32_t word) {
    return (word & 0xF0) == 0x90 && ((word >> 16) & 0x7F) != 0;
}

struct Engine {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // Held by whoever calls the synthesizer's functions (the device's thread, the tests'
    // questions); the audio thread only tries it, and never waits for it.
    std::mutex api;
    // Channels that have a preset. The SoundFont loads without choosing any, so only the
    // programs played load their samples; a channel gets program 0 before its first note.
    std::bitset<16> hasProgram;
    // The bank each channel's bank select chose (controller 0 the high seven bits, 32 the low).
    std::array<int, 16> bankSelected{};

    // A synthesizer with the SoundFont loaded; null and the reason when the SoundFont does not
    // load.
    static std::unique_ptr<Engine> Load(const SynthSettings& s,
                                        const std::filesystem::path& soundFont,
                                        std::string& problem);

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // One channel message, or kCutVoices.
    void Apply(uint32_t word);
    // Loads the program's samples when they are not loaded yet: this can take a while. From
    // the bank selected on the channel; where the SoundFont has no such preset FluidSynth plays
    // bank 0's program (drum kit 0 on a drum channel), and one line says so.
    void SelectProgram(int channel, int program);
    // The bank select, then the program change.
    void SelectSound(int channel, int bank, int program);
    // The program a channel plays; -1 when it has none yet.
    int Program(int channel) const;
    // Every preset of the SoundFont.
    PresetList ListPresets() const;
};

// Only a SoundFont change and the device's end take its lock besides the audio thread, each for
// a moment.
class Renderer final : public audio::RenderSource {
  public:
    // Below this the output counts as silent (-80 dBFS).
    static constexpr float kAudible = 1e-4f;

    explicit Renderer(double sampleRate) : limiter_(sampleRate) {}

    // The engine rendered from now on; waits for a render under way.
    void Use(Engine* engine) {
        std::lock_guard lock(mutex_);
        engine_ = engine;
    }

    bool Render(float* left, float* right, int stride, int frames) override;

    // A question to the engine in use, under its api lock; `otherwise` without one.
    template <typename Question>
    int Query(Question ask, int otherwise) {
        std::lock_guard lock(mutex_);
        if (!engine_) return otherwise;
        std::lock_guard api(engine_->api);
        return ask(*engine_);
    }

  private:
    std::mutex mutex_;
    Engine* engine_ = nullptr;
    Limiter limiter_;
};

}  // namespace vornic::midi::synth
