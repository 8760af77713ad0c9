#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/midi/MidiSystem.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SynthTesting.h"

namespace vornic::midi {
namespace {

using namespace synthtest;

// The whole path a program takes: the settings name the file driver, the mapper opens the
// synthesizer, and what is played lands in the WAV file in real time.
TEST_F(FluidSynthOutTest, PlaysThroughARealAudioDriverChosenInTheStore) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-wav-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        MemoryMidiSettings settings;
        settings.synth.audioDrivers = {"file"};
        settings.synth.audioFile = (dir / "out.wav").string();
        MidiSystem::Options o;
        o.alsa = false;
        o.jack = false;
        MidiSystem midi(settings, o);
        EXPECT_EQ(midi.MapperDeviceName(), kSynthDeviceName);
        HMIDIOUT h = 0;
        ASSERT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        midi.midiOutShortMsg(h, 0x7F3C90);
        // The synthesizer starts on its worker; the file driver then writes in real time.
        for (int i = 0;
             i < 200 && !(std::filesystem::exists(dir / "out.wav") &&
                          std::filesystem::file_size(dir / "out.wav") > 48000u * 2 * 2 / 5);
             ++i)
            usleep(50 * 1000);
        midi.midiOutReset(h);
        midi.midiOutClose(h);
    }
    std::ifstream wav(dir / "out.wav", std::ios::binary);
    std::string head(4, '\0');
    wav.read(head.data(), 4);
    EXPECT_EQ(head, "RIFF");
    EXPECT_GT(std::filesystem::file_size(dir / "out.wav"), 48000u * 2 * 2 / 10);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vornic::midi
