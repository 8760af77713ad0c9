/*
 * Runs SynthStore against a real registry file and two small SoundFont files in a temporary
 * folder. One test goes through three stages on the same store: nothing stored, mostly good
 * values, then a missing font and an out-of-range gain. The stages build on each other, so values
 * set in one are still there in the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "player/settings/RG.h"
#include "player/settings/SynthStore.h"

namespace vornic {
namespace {

using registry::HKEY_CURRENT_USER;

TEST(SynthStore, ReadFromTheStoreWithDefaultsForWhatIsMissingOrWrong) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-ss-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left, since a leftover
    // registry.db would spoil the check of the defaults.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts/found.sf2") << "x";
    std::ofstream(dir / "mine.sf2") << "x";
    registry::Registry reg(dir / "registry.db");
    const std::vector<std::filesystem::path> folders = {dir / "fonts"};

    // Made once, before any value is set; it holds a reference to `reg`, so later reads see the
    // new values.
    const SynthStore store(reg);
    const midi::SynthSettings defaults = store.Read(folders);
    EXPECT_EQ(defaults.soundFont, dir / "fonts/found.sf2");
    EXPECT_EQ(defaults.audioDrivers, (std::vector<std::string>{"pulseaudio", "alsa", "jack"}));
    EXPECT_LE(defaults.LatencyMs(), 10.0);

    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont", (dir / "mine.sf2").string());
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "file");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioFile", "/tmp/out.wav");
    // Text here and a DWORD on the next line cover both ways a number can be stored.
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SampleRate", "44100");
    reg.SetDword(HKEY_CURRENT_USER, kSynthKey, "PeriodSize", 256);
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Periods", "lots");  // not a number
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Gain", "0.8");
    midi::SynthSettings s = store.Read(folders);
    EXPECT_EQ(s.soundFont, dir / "mine.sf2");
    EXPECT_EQ(s.audioDrivers, std::vector<std::string>{"file"});
    EXPECT_EQ(s.audioFile, "/tmp/out.wav");
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.periodSize, 256);
    // Compared with the first read instead of a fixed number, so the test holds if the default
    // changes.
    EXPECT_EQ(s.periods, defaults.periods);
    EXPECT_DOUBLE_EQ(s.gain, 0.8);
    EXPECT_FALSE(defaults.reverb);
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Reverb", "1");
    EXPECT_TRUE(store.Read(folders).reverb);

    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "SoundFont", (dir / "gone.sf2").string());
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "alsa, jack");
    reg.SetString(HKEY_CURRENT_USER, kSynthKey, "Gain", "-1");  // out of range
    s = store.Read(folders);
    EXPECT_EQ(s.soundFont, dir / "fonts/found.sf2");
    EXPECT_EQ(s.missingSoundFont, dir / "gone.sf2") << "for the device to say so";
    EXPECT_EQ(store.SoundFont(), dir / "gone.sf2") << "the store keeps what it was told";
    EXPECT_EQ(s.audioDrivers, (std::vector<std::string>{"alsa", "jack"}));
    EXPECT_DOUBLE_EQ(s.gain, defaults.gain);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vornic
