#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/AudioStream.h"
#include "platform/audio/WavFileStream.h"

namespace vornic::audio {
namespace {

// The stream sleeps after the set silence, not before; sound or a Wake starts the silence
// afresh; and a Wake that comes while a render is under way keeps the stream awake.
TEST(IdleGate, SleepsAfterTheSilenceUnlessSomethingNewCame) {
    IdleGate gate(100);
    EXPECT_FALSE(gate.Rendered(gate.Ticket(), false, 60));
    EXPECT_FALSE(gate.Rendered(gate.Ticket(), true, 60)) << "sound: the silence starts again";
    EXPECT_FALSE(gate.Rendered(gate.Ticket(), false, 60));
    EXPECT_TRUE(gate.Rendered(gate.Ticket(), false, 60));
    EXPECT_TRUE(gate.Asleep());

    EXPECT_TRUE(gate.Wake()) << "asleep: the caller must wake it";
    EXPECT_TRUE(gate.Awaken());
    EXPECT_FALSE(gate.Asleep());
    EXPECT_FALSE(gate.Rendered(gate.Ticket(), false, 99)) << "a Wake starts the silence afresh";

    // A Wake between the start of a render and its end: the render may have missed what woke.
    const uint64_t ticket = gate.Ticket();
    EXPECT_FALSE(gate.Wake());
    EXPECT_FALSE(gate.Rendered(ticket, false, 1000));
    EXPECT_FALSE(gate.Asleep());
}

// A source that plays a constant level for a number of frames, then silence.
class Level : public RenderSource {
  public:
    Level(float level, int frames) : level_(level), left_(frames) {}
    bool Render(float* left, float* right, int stride, int frames) override {
        for (int i = 0; i < frames; ++i) {
            const float v = left_ > 0 ? level_ : 0.0f;
            left[i * stride] = v;
            right[i * stride] = -v;
            if (left_ > 0) --left_;
        }
        return left_ > 0;
    }

  private:
    float level_;
    int left_;
};

struct Wav {
    uint32_t riffSize = 0, rate = 0, dataSize = 0;
    uint16_t channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

Wav ReadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Wav w;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    auto u16 = [&](size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                     static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF" ||
        std::string(bytes.data() + 8, 8) != "WAVEfmt " ||
        std::string(bytes.data() + 36, 4) != "data")
        return w;
    w.riffSize = u32(4);
    w.channels = u16(22);
    w.rate = u32(24);
    w.bits = u16(34);
    w.dataSize = u32(40);
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) w.samples.push_back(int16_t(u16(at)));
    return w;
}

// The WAV file is valid whenever it is read, its header counts exactly the sound written so
// far, silence comes before the first Wake and the source's sound after it.
TEST(WavFileStream, WritesAValidFileInRealTimeFromTheFirstWake) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("vornic-wav-stream-" + std::to_string(getpid()) + ".wav");
    StreamSettings settings;
    settings.device = file.string();
    settings.sampleRate = 8000;
    settings.periodFrames = 80;  // 10 ms
    auto stream = MakeWavFileStream(settings);
    Level source(0.5f, 800);
    std::string problem;
    ASSERT_TRUE(stream->Start(source, problem)) << problem;
    EXPECT_TRUE(stream->Asleep());
    auto waitForFrames = [&](size_t frames) {
        for (int i = 0; i < 1000; ++i) {
            const Wav w = ReadWav(file);
            // Never more counted than written, whenever it is read.
            ASSERT_LE(w.dataSize, w.samples.size() * 2);
            ASSERT_LE(w.riffSize, 36 + w.samples.size() * 2);
            if (w.dataSize / 4 >= frames) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the file did not grow";
    };
    waitForFrames(160);
    stream->Wake();
    const size_t woken = ReadWav(file).dataSize / 4;
    waitForFrames(woken + 1600);
    stream->Stop();

    const Wav w = ReadWav(file);
    EXPECT_EQ(w.rate, 8000u);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.dataSize, w.samples.size() * 2);
    EXPECT_EQ(w.riffSize, 36 + w.dataSize);
    int loud = 0;
    for (size_t i = 0; i + 1 < w.samples.size(); i += 2) {
        if (w.samples[i] != 0) {
            EXPECT_NEAR(w.samples[i], 16384, 2);
            EXPECT_NEAR(w.samples[i + 1], -16384, 2);
            ++loud;
        }
        if (i / 2 < 160) {
            EXPECT_EQ(w.samples[i], 0) << "silence before the first Wake";
        }
    }
    EXPECT_EQ(loud, 800) << "the source's sound, once";
    std::filesystem::remove(file);
}

TEST(WavFileStream, AFileThatCannotBeWrittenIsRefusedWithTheReason) {
    StreamSettings settings;
    settings.device = "/nonexistent-folder/out.wav";
    auto stream = MakeWavFileStream(settings);
    Level source(0.5f, 0);
    std::string problem;
    EXPECT_FALSE(stream->Start(source, problem));
    EXPECT_NE(problem.find("/nonexistent-folder/out.wav"), std::string::npos) << problem;
}

}  // namespace
}  // namespace vornic::audio
