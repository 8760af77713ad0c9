#include <gtest/gtest.h>

#include "player/engine/ML.h"
#include "tests/support/EnginePlayer.h"

namespace vornic {
namespace {

struct Shown {
    std::string text, title;
    MsgIcon icon;
    bool operator==(const Shown&) const = default;
};

struct RecordedBoxes : MessageBoxes {
    std::vector<Shown> shown;
    void Show(const std::string& text, const std::string& title, MsgIcon icon) override {
        shown.push_back({text, title, icon});
    }
};

TEST(ML, CheckPrevInstanceTellsTheSecondCopy) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("vornic-ml-" + std::to_string(getpid()) + ".lock");
    RecordedBoxes boxes;
    instance::InstanceLock first(file), second(file);
    EXPECT_FALSE(ML::CheckPrevInstance(boxes, first));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(ML::CheckPrevInstance(boxes, second));
    EXPECT_EQ(boxes.shown,
              (std::vector<Shown>{{"Kelvo is already running.", "Kelvo", MsgIcon::Information}}));
    // The first copy carries on untouched.
    EXPECT_FALSE(ML::CheckPrevInstance(boxes, first));
    EXPECT_EQ(boxes.shown.size(), 1u);
    std::filesystem::remove(file);
}

TEST(ML, CheckMidiDevicesAndOpenMidiOut) {
    test::EnginePlayer p("ml");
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
    EXPECT_EQ(again.hMidiOut, 0u);
    EXPECT_EQ(boxes.shown, (std::vector<Shown>{{"Unable to open a midi output device.\r\n\r\n"
                                                "Terminating...",
                                                "Kelvo - Error", MsgIcon::Stop}}));
}

TEST(ML, NoMidiDeviceAtAll) {
    midi::MemoryMidiSettings settings;
    midi::MidiSystem::Options none;
    none.builtInSynth = false;
    none.alsa = false;
    none.jack = false;
    midi::MidiSystem midi(settings, none);
    RecordedBoxes boxes;
    PlayerState state;
    EXPECT_FALSE(ML::CheckMidiDevices(boxes, midi));
    EXPECT_FALSE(ML::OpenMidiOut(boxes, midi, state));
    EXPECT_EQ(state.hMidiOut, 0u);
    EXPECT_EQ(boxes.shown,
              (std::vector<Shown>{{"Unable to detect a midi output device.\r\n\r\nTerminating...",
                                   "Kelvo - Error", MsgIcon::Stop},
                                  {"Unable to open a midi output device.\r\n\r\nTerminating...",
                                   "Kelvo - Error", MsgIcon::Stop}}));
}

}  // namespace
}  // namespace vornic
