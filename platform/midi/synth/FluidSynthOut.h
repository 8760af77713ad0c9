#pragma once
// The built-in synthesizer, the device that the mapper opens: FluidSynth playing a General MIDI
// SoundFont through an audio stream (platform/audio: the sound server's stream, a WAV file, or
// one of FluidSynth's own drivers; StreamTable.h lists them). Its parts sit beside it: the
// settings, the SoundFont catalogue, the engine and the limiter, the device's threads.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/midi/device/MidiOutDevice.h"
#include "platform/midi/synth/SoundFontPresets.h"
#include "platform/midi/synth/StreamTable.h"
#include "platform/midi/synth/SynthSettings.h"

class QObject;

namespace vornic::midi {

namespace synth {
struct Shared;
}

inline constexpr std::string_view kSynthDeviceName = "Vornic Synthesizer";

// The synthesizer runs on a thread of its own, so the window never waits for it: Open checks
// the SoundFont's header and returns at once; the device's thread creates FluidSynth, loads the
// SoundFont, starts the first audio output that works and then plays every message sent to
// the device, in order. Send only queues a message: a program change whose samples take a
// moment to load holds the messages after it (a key pressed meanwhile sounds, with the new
// instrument, the moment it has loaded), and the window's thread never waits for it nor for the
// audio. A start that fails is reported through the failure callback of MidiOutDevice, on the
// thread that opened the device.
//
// One thread (the one that opened it) calls the device; the device's thread, the workers and
// the audio thread meet it only under short locks. What tests and benchmarks ask of it besides
// (rendering by hand, its voices) goes through SynthProbe.
class FluidSynthOut : public MidiOutDevice {
  public:
    enum class State { Closed, Starting, Ready, Failed };
    // The end of a SoundFont change: ok, or why it failed (the old SoundFont then plays on).
    using ChangeDone = std::function<void(bool ok, const std::string& problem)>;

    // `outputs` adds kinds of audio output to the built-in ones, or replaces them (tests).
    explicit FluidSynthOut(SynthSettings settings, AudioOutputs outputs = {});
    ~FluidSynthOut() override;

    const std::string& Name() const override { return name_; }
    // False when the SoundFont is missing, unreadable or no SoundFont at all; otherwise the start
    // goes on on a worker.
    bool Open() override;
    // Queued for the device's thread, which plays it once the synthesizer is ready; false once
    // the start failed or when closed.
    bool Send(uint32_t word) override;
    // The reset's 32 messages, then every voice is cut at once.
    bool Reset() override;
    // Stops the audio output (no longer than a render takes) and never waits for the device's
    // thread or a worker: they drop what they built and end by themselves.
    void Close() override;

    State CurrentState() const;
    bool Started() const override { return CurrentState() == State::Ready; }

    // Loads another SoundFont on a worker while the current one plays on, messages and all. When
    // it has loaded, the new one takes over between two messages: every channel gets its
    // program again, sounding notes stop, the audio output plays on. When it does not load, the
    // old one stays (the device logs nothing: `done` gets the reason, for the caller to tell).
    // `done` runs on the opening thread either way, and the change is under way
    // until it has run. False (and `done` never runs) unless the synthesizer is ready and no
    // change is under way.
    bool ChangeSoundFont(const std::filesystem::path& soundFont, ChangeDone done);
    // The SoundFont that plays now (or is loading at the start).
    std::filesystem::path SoundFont() const;
    // Its presets, read on the synthesizer's threads once it has loaded: null until the
    // synthesizer is ready, then the list of the SoundFont that plays (a change's from the
    // moment it takes over, before its `done` runs). A copy is never waited for.
    Presets SoundFontPresets() const;

  private:
    friend class SynthProbe;

    SynthSettings settings_;
    AudioOutputs outputs_;
    std::string name_{kSynthDeviceName};
    std::shared_ptr<synth::Shared> shared_;
    // Where the workers' results are delivered: the thread that made the device.
    std::unique_ptr<QObject> context_;
};

}  // namespace vornic::midi
