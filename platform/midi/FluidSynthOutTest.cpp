/*
 * Checks the synthesizer by the sound it makes and the settings it reads. The fixture picks an
 * installed SoundFont and the "none" output, so its tests pull audio out through Render and
 * measure level, peak, pitch and voice count instead of listening to a device. One test goes the
 * long way, from registry values through MidiSystem to a WAV file on disk. The SynthSettings tests
 * need no synthesizer: they lay out small folders and a registry in the temporary directory and
 * compare what the search and Read return.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/midi/FluidSynthOut.h"
#include "platform/midi/MidiSystem.h"
#include "tests/support/LogCapture.h"

namespace vornic::midi {
namespace {

using registry::HKEY_CURRENT_USER;

// Render turns seconds into frames with this rate and Power turns hertz into an angle with it, so
// the fixture must run the synthesizer at the same rate or pitches and durations would be off.
constexpr int kRate = 48000;

// Both channels hold the same number of frames; Rms and Peak index right by the size of left.
struct Audio {
    std::vector<float> left, right;
};

// Advances the synthesizer's time by the given seconds: 0.25 gives 12000 frames. A refused render
// marks the test failed but does not stop it, and the buffers then stay as they were passed in,
// zeroed.
Audio Render(FluidSynthOut& synth, double seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    Audio a{std::vector<float>(frames), std::vector<float>(frames)};
    EXPECT_TRUE(synth.Render(a.left.data(), a.right.data(), frames));
    return a;
}

double Rms(const Audio& a) {
    double sum = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        sum += a.left[i] * a.left[i] + a.right[i] * a.right[i];
    // The mean runs over the samples of both channels, hence the 2: a constant 0.5 in both adds
    // 0.5 per frame and comes out as 0.5. Empty audio counts as silence, which avoids dividing by
    // zero.
    return a.left.empty() ? 0 : std::sqrt(sum / (2.0 * a.left.size()));
}

double Peak(const Audio& a) {
    double peak = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        peak = std::max({peak, double(std::fabs(a.left[i])), double(std::fabs(a.right[i]))});
    return peak;
}

// The strength of one frequency in the signal (Goertzel).
double Power(const std::vector<float>& x, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The result grows with the number of samples and is not normalized, so compare it only
    // between frequencies of the same buffer.
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

class FluidSynthOutTest : public testing::Test {
  protected:
    void SetUp() override {
        settings_.soundFont = FindSoundFont(DefaultSoundFontFolders());
        // Without a SoundFont no test body of this fixture runs; a machine that lacks one reports
        // skips, not failures.
        if (settings_.soundFont.empty()) GTEST_SKIP() << "no SoundFont installed";
        settings_.audioDrivers = {std::string(kNoAudioDriver)};
        settings_.sampleRate = kRate;
    }
    SynthSettings settings_;
};

TEST_F(FluidSynthOutTest, NoteSixtyNineSoundsAt440HzAndDecaysAfterItsNoteOff) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    EXPECT_EQ(synth.AudioDriver(), "none");
    // The status is the low byte, then the two data bytes: 0x90 is a note on for the first
    // channel, 0x45 is 69 and 0x64 is 100.
    ASSERT_TRUE(synth.Send(0x644590));  // note 69, velocity 100
    Render(synth, 0.05);                // past the attack
    const Audio tone = Render(synth, 0.25);
    double best = 0, bestPower = 0;
    // The sweep spans one octave and leaves out 220 and 880 Hz, so the octaves of the note cannot
    // win. A quarter of a second resolves about 4 Hz (48000 / 12000), which is the tolerance
    // below.
    for (double hz = 300; hz <= 600; hz += 1) {
        const double p = Power(tone.left, hz);
        if (p > bestPower) bestPower = p, best = hz;
    }
    EXPECT_NEAR(best, 440, 4);
    const double sounding = Rms(tone);
    EXPECT_GT(sounding, 0.01);

    ASSERT_TRUE(synth.Send(0x4580));  // note off
    double last = sounding;
    // Gives the release at most four seconds, in steps of a tenth, and keeps the level of the last
    // step rendered.
    for (int i = 0; i < 40 && synth.ActiveVoices() > 0; ++i) last = Rms(Render(synth, 0.1));
    EXPECT_EQ(synth.ActiveVoices(), 0);
    EXPECT_LT(Rms(Render(synth, 0.5)), sounding / 100);
    EXPECT_LT(last, sounding);
}

TEST_F(FluidSynthOutTest, ResetSilencesAtOnce) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    for (uint32_t note : {48, 52, 55, 59, 62}) synth.Send(0x7F0090 | note << 8);
    // Controller 64 with value 127. It makes the test stricter: note offs alone would leave these
    // voices held.
    synth.Send(0x7F40B0);  // sustain pedal down: notes would ring on after their note offs
    const double sounding = Rms(Render(synth, 0.2));
    // Silence after the reset proves something only if the chord was heard before it.
    ASSERT_GT(sounding, 0.01);
    ASSERT_TRUE(synth.Reset());
    // Voices fade out within FluidSynth's first block of 64 frames.
    Render(synth, 64.0 / kRate);
    EXPECT_EQ(synth.ActiveVoices(), 0);
    EXPECT_LT(Rms(Render(synth, 0.05)), sounding / 1000);
}

TEST_F(FluidSynthOutTest, LoudestChordIsLoudButDoesNotClip) {
    FluidSynthOut synth(settings_);
    ASSERT_TRUE(synth.Open());
    // The piano, and the loudest programs of the usual General MIDI fonts.
    for (uint32_t program : {0, 30, 46}) {
        SCOPED_TRACE(program);
        // A program change has one data byte: program 30 gives 0x1EC0.
        synth.Send(0xC0 | program << 8);
        for (uint32_t note : {60, 64, 67, 71, 74}) synth.Send(0x7F0090 | note << 8);
        const Audio chord = Render(synth, 1.0);
        EXPECT_LT(Peak(chord), 1.0);
        // The lower bound keeps the clipping check from passing on a chord that is merely too
        // quiet.
        EXPECT_GT(Peak(chord), 0.2);
        // Cuts this chord before the next program plays, so that each peak belongs to one program
        // alone.
        synth.Reset();
        Render(synth, 0.01);
    }
}

TEST_F(FluidSynthOutTest, OpenFailsWithoutAWorkingSoundFontOrDriverAndSaysWhy) {
    test::LogCapture log;
    // Only the path differs from the fixture's settings, so the SoundFont alone accounts for this
    // failure.
    auto missing = settings_;
    missing.soundFont = "/nonexistent/font.sf2";
    FluidSynthOut a(missing);
    EXPECT_FALSE(a.Open());
    EXPECT_FALSE(a.Send(0x644590));
    EXPECT_EQ(log.Warnings("vornic.synth", "/nonexistent/font.sf2 did not load"), 1);

    auto noDriver = settings_;
    noDriver.audioDrivers = {"no-such-driver"};
    FluidSynthOut b(noDriver);
    EXPECT_FALSE(b.Open());
    EXPECT_FALSE(b.Reset());
    EXPECT_EQ(log.Warnings("vornic.synth", "no-such-driver audio driver did not start"), 1);
    EXPECT_EQ(log.Warnings("vornic.synth", "no audio driver started"), 1);
}

// The whole path a program takes: the store names the file driver, the mapper opens the
// synthesizer, and what is played lands in the WAV file in real time.
TEST_F(FluidSynthOutTest, PlaysThroughARealAudioDriverChosenInTheStore) {
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // removal clears what an earlier process with the same id left.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-wav-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // The inner scope destroys the MIDI system and then the registry before the WAV is
        // examined and the folder deleted.
        registry::Registry reg(dir / "registry.db");
        reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "file");
        reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioFile", (dir / "out.wav").string());
        MidiSystem::Options o;
        o.alsa = false;
        MidiSystem midi(reg, o);
        EXPECT_EQ(midi.MapperDeviceName(), kSynthDeviceName);
        HMIDIOUT h = 0;
        ASSERT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        midi.midiOutShortMsg(h, 0x7F3C90);
        // Real time has to pass here, because the file output writes at playing speed.
        usleep(200 * 1000);
        midi.midiOutReset(h);
        midi.midiOutClose(h);
    }
    std::ifstream wav(dir / "out.wav", std::ios::binary);
    std::string head(4, '\0');
    wav.read(head.data(), 4);
    EXPECT_EQ(head, "RIFF");
    // 19200 bytes, a tenth of a second of 16-bit stereo at 48000 Hz: half of the time slept, which
    // leaves room for a slow start.
    EXPECT_GT(std::filesystem::file_size(dir / "out.wav"), 48000u * 2 * 2 / 10);
    std::filesystem::remove_all(dir);
}

TEST(SynthSettings, SoundFontSearchPrefersTheDefaultLinkThenNameOrder) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-sf-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    for (const char* f :
         {"one/b.sf2", "one/a.sf2", "one/notes.txt", "two/default-GM.sf2", "two/a.sf2"}) {
        std::filesystem::create_directories((dir / f).parent_path());
        // One letter is no SoundFont, yet these files are expected to be found: the search goes by
        // name and leaves the contents unchecked.
        std::ofstream(dir / f) << "x";
    }
    std::filesystem::create_directories(dir / "empty");
    // Folder order outweighs the preferred name: "one" comes first, so its a.sf2 wins over
    // default-GM.sf2 in "two". b.sf2 was created earlier, so creation order does not decide.
    EXPECT_EQ(FindSoundFont({dir / "empty", dir / "one", dir / "two"}), dir / "one/a.sf2");
    // By name alone a.sf2 would come first here.
    EXPECT_EQ(FindSoundFont({dir / "two", dir / "one"}), dir / "two/default-GM.sf2");
    // A folder that does not exist is passed over like an empty one.
    EXPECT_EQ(FindSoundFont({dir / "empty", dir / "missing"}), "");
    std::filesystem::remove_all(dir);
}

TEST(SynthSettings, ReadFromTheStoreWithDefaultsForWhatIsMissingOrWrong) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-ss-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts/found.sf2") << "x";
    std::ofstream(dir / "mine.sf2") << "x";
    registry::Registry reg(dir / "registry.db");
    const std::vector<std::filesystem::path> folders = {dir / "fonts"};

    const SynthSettings defaults = SynthSettings::Read(reg, folders);
    EXPECT_EQ(defaults.soundFont, dir / "fonts/found.sf2");
    EXPECT_EQ(defaults.audioDrivers, (std::vector<std::string>{"pulseaudio", "alsa", "jack"}));
    // 3 periods of 128 frames at 48000 Hz make 8 ms.
    EXPECT_LE(defaults.LatencyMs(), 10.0);

    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont", (dir / "mine.sf2").string());
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "file");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioFile", "/tmp/out.wav");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SampleRate", "44100");
    // Numbers may be stored as a DWORD or, like the sample rate above, as text.
    reg.SetDword(HKEY_CURRENT_USER, kSynthKey, "PeriodSize", 256);
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Periods", "lots");  // not a number
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Gain", "0.8");
    SynthSettings s = SynthSettings::Read(reg, folders);
    EXPECT_EQ(s.soundFont, dir / "mine.sf2");
    EXPECT_EQ(s.audioDrivers, std::vector<std::string>{"file"});
    EXPECT_EQ(s.audioFile, "/tmp/out.wav");
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.periodSize, 256);
    // One value that does not convert falls back alone; its neighbours keep what the store says.
    EXPECT_EQ(s.periods, defaults.periods);
    EXPECT_DOUBLE_EQ(s.gain, 0.8);
    EXPECT_FALSE(defaults.reverb);
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Reverb", "1");
    EXPECT_TRUE(SynthSettings::Read(reg, folders).reverb);

    // A stored path with no file behind it gives way to the SoundFont found in the folders.
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont", (dir / "gone.sf2").string());
    // The list is split at the comma, and the space after it does not become part of the name.
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "alsa, jack");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Gain", "-1");  // out of range
    s = SynthSettings::Read(reg, folders);
    EXPECT_EQ(s.soundFont, dir / "fonts/found.sf2");
    EXPECT_EQ(s.audioDrivers, (std::vector<std::string>{"alsa", "jack"}));
    EXPECT_DOUBLE_EQ(s.gain, defaults.gain);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vornic::midi
