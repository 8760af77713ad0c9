#pragma once
// What the synthesizer's tests share: sound rendered by hand and measured, the event loop that
// delivers the workers' results, audio outputs held at a gate, and the fixture with the
// SoundFont that is installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/midi/synth/SynthProbe.h"

namespace vornic::midi::synthtest {

constexpr int kRate = 48000;

struct Audio {
    std::vector<float> left, right;
};

inline Audio Render(FluidSynthOut& synth, double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    Audio a{std::vector<float>(frames), std::vector<float>(frames)};
    EXPECT_TRUE(SynthProbe(synth).Render(a.left.data(), a.right.data(), frames));
    return a;
}

inline double Rms(const Audio& a) {
    double sum = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        sum += a.left[i] * a.left[i] + a.right[i] * a.right[i];
    return a.left.empty() ? 0 : std::sqrt(sum / (2.0 * a.left.size()));
}

inline double Peak(const Audio& a) {
    double peak = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        peak = std::max({peak, double(std::fabs(a.left[i])), double(std::fabs(a.right[i]))});
    return peak;
}

// The strength of one frequency in the signal (Goertzel).
inline double Power(const std::vector<float>& x, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The frequency in [low, high] where the signal is strongest.
inline double Strongest(const std::vector<float>& x, double low, double high) {
    double best = 0, bestPower = 0;
    for (double hz = low; hz <= high; hz += 1) {
        const double p = Power(x, hz);
        if (p > bestPower) bestPower = p, best = hz;
    }
    return best;
}

// The results of the workers arrive through the event loop of the thread that opened the device.
inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "fluid_synth_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Delivers the workers' results until `done` holds or ten seconds have passed.
template <typename Done>
inline bool PumpUntil(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QCoreApplication::processEvents();
    return done();
}

// Delivers whatever arrives in the next half second.
inline void PumpAWhile() {
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline constexpr std::chrono::seconds kReady{20};

// Until the start has ended; true when the synthesizer is ready.
inline bool Ready(FluidSynthOut& synth) {
    return SynthProbe(synth).WaitUntilReady(kReady);
}
// The voices that sound once what was sent has played.
inline int Voices(FluidSynthOut& synth) {
    return SynthProbe(synth).ActiveVoices();
}
inline int Program(FluidSynthOut& synth, int channel) {
    return SynthProbe(synth).ChannelProgram(channel);
}

// Audio outputs whose start waits until the test lets it go, so a device stays starting for as
// long as the test needs; let go, an output starts (or fails, when told to) and is rendered by
// hand. Every start is counted by its kind.
class Gate {
  public:
    // Kinds that wait at the gate: `kinds` with the outcome of their start.
    AudioOutputs Outputs(std::vector<std::pair<std::string, bool>> kinds) {
        AudioOutputs outputs;
        for (auto& [name, starts] : kinds)
            outputs[name] = [this, name, starts](const audio::StreamSettings&) {
                return std::make_unique<Stream>(*this, name, starts);
            };
        return outputs;
    }
    // Until a start waits at the gate.
    bool WaitArrival() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kReady, [this] { return waiting_ > 0; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int Started(const std::string& kind) {
        std::lock_guard lock(mutex_);
        return started_[kind];
    }
    int Tried(const std::string& kind) {
        std::lock_guard lock(mutex_);
        return tried_[kind];
    }
    // Outputs of this kind stop slowly: while one stops, another start may come in.
    void StopSlowly(const std::string& kind) {
        std::lock_guard lock(mutex_);
        slowStop_ = kind;
    }
    // The most outputs that played at once.
    int MostPlaying() {
        std::lock_guard lock(mutex_);
        return mostPlaying_;
    }

  private:
    class Stream : public audio::AudioStream {
      public:
        Stream(Gate& gate, std::string kind, bool starts)
            : gate_(gate), kind_(std::move(kind)), starts_(starts) {}
        bool Start(audio::RenderSource&, std::string& problem) override {
            std::unique_lock lock(gate_.mutex_);
            ++gate_.tried_[kind_];
            ++gate_.triedInAll_;
            ++gate_.waiting_;
            gate_.changed_.notify_all();
            gate_.changed_.wait(lock, [this] { return gate_.open_; });
            --gate_.waiting_;
            if (!starts_) {
                problem = "held shut";
                return false;
            }
            ++gate_.started_[kind_];
            playing_ = true;
            gate_.mostPlaying_ = std::max(gate_.mostPlaying_, ++gate_.playing_);
            return true;
        }
        void Stop() override {
            std::unique_lock lock(gate_.mutex_);
            if (!playing_) return;
            // A slow stop (a sound server's round trip): another start that may come meanwhile
            // is let in, for two seconds at most, while this output still plays.
            if (gate_.slowStop_ == kind_) {
                const int before = gate_.triedInAll_;
                gate_.changed_.wait_for(lock, std::chrono::seconds(2),
                                        [&] { return gate_.triedInAll_ > before; });
            }
            --gate_.playing_;
            playing_ = false;
        }
        void Wake() override {}
        bool Asleep() const override { return false; }

      private:
        Gate& gate_;
        std::string kind_;
        bool starts_;
        bool playing_ = false;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
    int playing_ = 0, mostPlaying_ = 0, triedInAll_ = 0;
    std::string slowStop_;
    std::map<std::string, int> started_, tried_;
};

class FluidSynthOutTest : public testing::Test {
  protected:
    void SetUp() override {
        App();
        settings_.soundFont = FindSoundFont(DefaultSoundFontFolders());
        if (settings_.soundFont.empty()) GTEST_SKIP() << "no SoundFont installed";
        settings_.audioDrivers = {std::string(kNoAudioDriver)};
        settings_.sampleRate = kRate;
        dir_ = std::filesystem::temp_directory_path() /
               ("vornic-fluid-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // No worker outlives its test, whatever the test did to its device.
    void TearDown() override {
        EXPECT_TRUE(PumpUntil([] { return SynthProbe::RunningWorkers() == 0; }));
        std::filesystem::remove_all(dir_);
    }

    // A file in the test's folder with these bytes.
    std::filesystem::path File(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    // A RIFF file of the SoundFont form whose inside is not a SoundFont.
    std::filesystem::path DamagedSoundFont() {
        std::string bytes = "RIFF";
        bytes += std::string("\x40\x00\x00\x00", 4) + "sfbkLIST";
        bytes += std::string("\x30\x00\x00\x00", 4) + "INFOnothing of a SoundFont here";
        return File("damaged.sf2", bytes);
    }

    SynthSettings settings_;
    std::filesystem::path dir_;
};

}  // namespace vornic::midi::synthtest
