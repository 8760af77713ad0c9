/*
 * Runs the start-up checks against real locks and MIDI services, with a recorder in place of the
 * message boxes. Each test looks at both the result and the exact boxes shown, since a check that
 * succeeds must stay silent. The log kept for the details is shared by the whole process, and in
 * this file only the last test calls KeepRecentProblems.
 */
#include <gtest/gtest.h>

#include "platform/logging/Log.h"
#include "player/engine/ML.h"
#include "tests/support/EnginePlayer.h"

namespace vornic {
namespace {

struct Shown {
    std::string text, title;
    MsgIcon icon;
    std::string details;
    // Compares the details too, so a box with unexpected details fails the test.
    bool operator==(const Shown&) const = default;
};

// Returns at once where a real box would wait for the user, so checks can run one after another.
struct RecordedBoxes : MessageBoxes {
    std::vector<Shown> shown;
    void Show(const std::string& text, const std::string& title, MsgIcon icon,
              const std::string& details) override {
        shown.push_back({text, title, icon, details});
    }
};

TEST(ML, CheckPrevInstanceTellsTheSecondCopy) {
    // The process id in the name keeps test runs going on at the same time off each other's lock.
    const auto file = std::filesystem::temp_directory_path() /
                      ("vornic-ml-" + std::to_string(getpid()) + ".lock");
    RecordedBoxes boxes;
    // Two lock objects on one file stand for two running copies.
    instance::InstanceLock first(file), second(file);
    EXPECT_FALSE(ML::CheckPrevInstance(boxes, first));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(ML::CheckPrevInstance(boxes, second));
    EXPECT_EQ(
        boxes.shown,
        (std::vector<Shown>{{"Kelvo is already running.", "Kelvo", MsgIcon::Information, ""}}));
    // The first copy carries on untouched.
    EXPECT_FALSE(ML::CheckPrevInstance(boxes, first));
    // Still one box, the second copy's: asking again adds none.
    EXPECT_EQ(boxes.shown.size(), 1u);
    std::filesystem::remove(file);
}

TEST(ML, CheckMidiDevicesAndOpenMidiOut) {
    test::EnginePlayer p("ml");
    // Frees the device the player holds; the open below would otherwise be refused, like the
    // second one further down.
    p.midi->midiOutClose(p.state.hMidiOut);
    RecordedBoxes boxes;
    PlayerState state;
    EXPECT_TRUE(ML::CheckMidiDevices(boxes, *p.midi));
    EXPECT_TRUE(ML::OpenMidiOut(boxes, *p.midi, state));
    EXPECT_NE(state.hMidiOut, 0u);
    EXPECT_TRUE(boxes.shown.empty());

    // A second open of the same device is refused, as a busy device is.
    PlayerState again;
    EXPECT_FALSE(ML::OpenMidiOut(boxes, *p.midi, again));
    // A refused open leaves the handle at 0, so the state does not look open.
    EXPECT_EQ(again.hMidiOut, 0u);
    EXPECT_EQ(boxes.shown, (std::vector<Shown>{{"Unable to open a midi output device.\r\n\r\n"
                                                "Terminating...",
                                                "Kelvo - Error", MsgIcon::Stop, ""}}));
}

TEST(ML, NoMidiDeviceAtAll) {
    midi::MemoryMidiSettings settings;
    midi::MidiSystem::Options none;
    // With every source of devices turned off, the count is 0 on whatever machine runs the test.
    none.builtInSynth = false;
    none.alsa = false;
    none.jack = false;
    midi::MidiSystem midi(settings, none);
    RecordedBoxes boxes;
    PlayerState state;
    EXPECT_FALSE(ML::CheckMidiDevices(boxes, midi));
    // Called although the check before it failed, to show that opening reports its own failure and
    // does not rely on that check.
    EXPECT_FALSE(ML::OpenMidiOut(boxes, midi, state));
    EXPECT_EQ(state.hMidiOut, 0u);
    EXPECT_EQ(boxes.shown,
              (std::vector<Shown>{{"Unable to detect a midi output device.\r\n\r\nTerminating...",
                                   "Kelvo - Error", MsgIcon::Stop, ""},
                                  {"Unable to open a midi output device.\r\n\r\nTerminating...",
                                   "Kelvo - Error", MsgIcon::Stop, ""}}));
}

// A box that ends the start keeps its text and tells why behind Show Details: the last warnings
// of the MIDI service and of the synthesizer, as they were printed; nothing of other areas, and
// no information line.
TEST(ML, ABoxThatEndsTheStartTellsWhyBehindShowDetails) {
    KeepRecentProblems();
    KeepRecentProblems();  // once is enough
    // Left out of the details for its area, and the next line for its level, although it is a
    // warning's neighbour in the same log.
    qCWarning(lcSettings, "the settings file is read-only");
    qCInfo(lcMidi, "the mapper chose the built-in synthesizer");
    qCWarning(lcSynth, "the SoundFont /nowhere.sf2 did not load: there is no such file");
    qCWarning(lcMidi, "the MIDI output \"Vornic Synthesizer\" did not open");
    midi::MemoryMidiSettings settings;
    midi::MidiSystem::Options none;
    none.builtInSynth = false;
    none.alsa = false;
    none.jack = false;
    midi::MidiSystem midi(settings, none);
    RecordedBoxes boxes;
    PlayerState state;
    EXPECT_FALSE(ML::OpenMidiOut(boxes, midi, state));
    // Stops the test here if no box was shown, as the lines below index the first one.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Unable to open a midi output device.\r\n\r\nTerminating...");
    // The lines come in the order they were logged, synthesizer first, although WhyTheStartEnded
    // names the MIDI area first. Each appears once, even after two calls of KeepRecentProblems.
    EXPECT_EQ(boxes.shown[0].details,
              "vornic.synth: the SoundFont /nowhere.sf2 did not load: there is no such file\n"
              "vornic.midi: the MIDI output \"Vornic Synthesizer\" did not open\n"
              "vornic.midi: no MIDI output device present");  // the MIDI service's own
}

}  // namespace
}  // namespace vornic
