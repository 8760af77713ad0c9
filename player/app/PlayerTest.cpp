// The whole program object with its real window, sliders and handlers, playing into a memory
// device: start-up, the first activation, a key, the About window and the ways out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/forms/Pump.h"
#include "player/app/Player.h"
#include "player/engine/ML.h"
#include "player/settings/RG.h"
#include "player/window/Mnu.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/MidiFileReader.h"

namespace vornic {
namespace {

// A program on a memory device that the test starts and lets run its first activation.
struct TestProgram : test::MemoryProgram {
    using MemoryProgram::MemoryProgram;
    // Start succeeding is not enough: the first activation arrives as an event, so events are
    // pumped until FirstActivate clears. The limit of 20 rounds turns an activation that never
    // comes into a false result instead of a hang.
    bool Start() {
        if (!player->Start()) return false;
        for (int i = 0; i < 20 && player->parts.state.FirstActivate; ++i) forms::DoEvents();
        return !player->parts.state.FirstActivate;
    }
    // Masking with 0xF0 drops the channel nibble, so controller messages are filtered out on all
    // 16 channels while program changes and notes stay in the order sent.
    std::vector<uint32_t> Sent() const {
        std::vector<uint32_t> notes;  // without the resets' controller messages
        for (uint32_t m : device->messages)
            if ((m & 0xF0) != 0xB0) notes.push_back(m);
        return notes;
    }
};

class PlayerTest : public ::testing::Test {
  protected:
    QApplication& app = test::App();
    QTemporaryDir dir;
    // Declared after dir because members are initialised in declaration order and the path needs
    // the directory; destruction runs the other way, so the store goes before its folder.
    registry::Registry reg{dir.filePath("registry.db").toStdString()};

    // The marker "<absent>" lets a test tell a value that was never written from one that was
    // saved.
    std::string Stored(const char* name) {
        const Variant v = ReadRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, name);
        return v.IsEmpty() ? "<absent>" : v.GetText();
    }
};

TEST_F(PlayerTest, FirstRunPlaysAtFullVolumeAndTheCloseButtonSavesAndStops) {
    TestProgram t(reg, dir.path().toStdString());
    ASSERT_TRUE(t.Start());
    PlayerParts& p = t.player->parts;
    EXPECT_EQ(p.pl.Label4->Caption(), "Test");
    EXPECT_EQ(p.state.Velocity, 127);
    EXPECT_EQ(p.state.SustainTime, 500);
    EXPECT_EQ(p.state.OctaveShift, 12);
    ASSERT_FALSE(t.device->messages.empty());
    EXPECT_EQ(t.device->messages.front(), 0xC0u) << "the program change for instrument 0";

    p.keyboard.Picture1_KeyDown('A');
    p.keyboard.Picture1_KeyUp('A');
    // Messages are packed with the status in the low byte: 0x7F3090 is note on (0x90) on the first
    // channel, note 0x30 = 48, velocity 0x7F = 127. The key is already up, but its note off is not
    // due yet.
    EXPECT_EQ(t.Sent(), (std::vector<uint32_t>{0xC0, 0x7F3090})) << "A rings on for 500 ms";

    p.chrome.Image1_MouseDown();
    p.chrome.Image1_MouseUp();
    // The close sends the release that still rang, then its reset.
    EXPECT_EQ(t.Sent(), (std::vector<uint32_t>{0xC0, 0x7F3090, 0x003080}));
    // Indexed in the unfiltered list, since Sent() hides the reset: program change, note on, note
    // off, then reset. This pins the order of the last two.
    EXPECT_EQ(t.device->messages.at(2), 0x003080u);
    EXPECT_EQ(t.device->messages.at(3), midi::ResetMessage(0));
    EXPECT_EQ(t.ends, 1);
    EXPECT_EQ(t.device->resets, 1) << "the shut-down's reset found the port closed";
    EXPECT_FALSE(t.device->IsOpen());
    // The stored numbers are slider positions, not the values in use: velocity 127 is kept as
    // 127000, and 500 ms as 50000.
    EXPECT_EQ(Stored("Vol"), "127000");
    EXPECT_EQ(Stored("Sus"), "50000");
    EXPECT_EQ(Stored("Octave"), " 12");
    EXPECT_EQ(Stored("ModeL"), "0");
}

TEST_F(PlayerTest, ASecondCopySaysSoAndEndsWithoutTouchingTheFirst) {
    TestProgram first(reg, dir.path().toStdString());
    ASSERT_TRUE(first.Start());
    // Taken before the second copy starts, so an unchanged count afterwards shows that nothing
    // more reached the first device.
    const size_t sent = first.device->messages.size();

    TestProgram second(reg, dir.path().toStdString());
    EXPECT_FALSE(second.player->Start());
    EXPECT_EQ(second.ends, 1);
    EXPECT_EQ(second.lastStatus, 1);
    ASSERT_EQ(second.boxes.shown.size(), 1u);
    EXPECT_EQ(second.boxes.shown[0].text, ML::kAlreadyRunningText);
    EXPECT_EQ(second.boxes.shown[0].title, ML::kAlreadyRunningTitle);
    EXPECT_EQ(second.boxes.shown[0].icon, MsgIcon::Information);
    EXPECT_FALSE(second.player->parts.pl.isVisible());
    EXPECT_EQ(second.device->opens, 0);
    EXPECT_EQ(first.device->messages.size(), sent);
    // The first copy is still running and has not saved, so a value here could only come from the
    // second one's ending.
    EXPECT_EQ(Stored("Top"), "<absent>");

    first.player->parts.keyboard.Picture1_KeyDown('A');
    EXPECT_EQ(first.Sent().back(), 0x7F3090u) << "the first copy plays on";
    first.player->parts.keyboard.Picture1_KeyUp('A');
}

TEST_F(PlayerTest, ClosingTheAboutWindowKeepsTheUsersSliders) {
    // Written before the program starts, and unlike the first-run values: 64000 gives velocity 64
    // and 120000 gives 1200 ms, so a fall back to 127 and 500 would show.
    WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, "Vol", "64000");
    WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, "Sus", "120000");
    TestProgram t(reg, dir.path().toStdString());
    ASSERT_TRUE(t.Start());
    PlayerParts& p = t.player->parts;
    EXPECT_EQ(p.state.Velocity, 64);
    EXPECT_EQ(p.state.SustainTime, 1200);

    int activations = 0;
    // Connected after Start, so the first activation is not counted.
    QObject::connect(&p.pl, &PL::Activate, [&] { ++activations; });
    // Scheduled before About is opened, so the click does not depend on m_about_Click returning
    // first.
    QTimer::singleShot(200, [&] { p.chrome.MnuWindow().Command1->click(); });
    p.chrome.m_about_Click();
    for (int i = 0; i < 20 && activations == 0; ++i) forms::DoEvents();
    EXPECT_EQ(activations, 1) << "closing About activates the main window again";
    EXPECT_EQ(p.sliders.mVOL.BValue().ToText().value, "64000");
    EXPECT_EQ(p.sliders.Sus.BValue().ToText().value, "120000");
    EXPECT_EQ(p.state.Velocity, 64);
    EXPECT_EQ(p.state.SustainTime, 1200);
    EXPECT_EQ(p.pl.List1->Geometry().left, 885);
}

TEST_F(PlayerTest, ACloseRequestFromTheSystemSavesAndResets) {
    TestProgram t(reg, dir.path().toStdString());
    ASSERT_TRUE(t.Start());
    // No key up follows, so the close request meets a held key rather than a release that is
    // running out.
    t.player->parts.keyboard.Picture1_KeyDown('A');  // still sounding
    t.player->RequestClose();
    EXPECT_EQ(t.ends, 1);
    EXPECT_EQ(t.device->resets, 1);
    EXPECT_EQ(Stored("Instr"), "0");
}

// An output that stops working after the window shows (the built-in synthesizer whose start
// failed on its worker) ends the program the way a failed open does, with its status and
// nothing saved; a failure of a device the program no longer plays on changes nothing.
TEST_F(PlayerTest, TheOutputFailingAfterTheStartShowsTheOpenErrorAndEndsWithoutSaving) {
    auto device = std::make_shared<midi::MemoryMidiOut>("Test");
    test::RecordingBoxes boxes;
    std::vector<int> ends;
    Player player(test::MemoryOptions(reg, {device}, dir.path().toStdString(), boxes,
                                      [&](int status) { ends.push_back(status); }));
    ASSERT_TRUE(player.Start());
    for (int i = 0; i < 20 && player.parts.state.FirstActivate; ++i) forms::DoEvents();
    ASSERT_TRUE(boxes.shown.empty());

    device->Fail();
    EXPECT_EQ(ends, std::vector<int>{Lifecycle::kRefusedToStart});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, ML::kOpenFailedText);
    EXPECT_EQ(boxes.shown[0].title, ML::kErrorTitle);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Stop);
    EXPECT_EQ(Stored("Top"), "<absent>");
    EXPECT_EQ(Stored("Instr"), "<absent>");

    player.parts.port.midiOutClose();
    device->Fail();
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// The stored channel is in force before the first message; the command line's output plays for
// this run without changing the stored choice, and its recording starts with the first
// activation's program change.
TEST_F(PlayerTest, TheChoicesOfTheStoreAndOfTheCommandLineHoldFromTheFirstMessage) {
    // The stored channel counts from 1 and the status byte from 0, so 3 becomes the nibble 2 in
    // 0xC2; instrument 25 is 0x19, which together make 0x19C2.
    WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Channel", "3");
    WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, "Instr", "25");
    WriteRegString(reg, registry::HKEY_CURRENT_USER, kMidiMapKey, "CurrentInstrument", "Test");
    // The test keeps its own share of the device so that it can read what was played there.
    auto other = std::make_shared<midi::MemoryMidiOut>("Other");
    const std::filesystem::path take = dir.filePath("take.mid").toStdString();
    TestProgram t(reg, dir.path().toStdString(), [&](PlayerParts::Options& o) {
        o.midi.extraDevices.push_back(other);
        o.startChoices.outputDevice = "Other";
        o.startChoices.recordFile = take;
    });
    ASSERT_TRUE(t.Start());
    PlayerParts& p = t.player->parts;
    EXPECT_TRUE(t.device->messages.empty()) << "the stored output is not used this run";
    ASSERT_FALSE(other->messages.empty());
    EXPECT_EQ(other->messages.front(), 0x19C2u) << "program 25 on channel 3";
    EXPECT_EQ(p.pl.Label4->Caption(), "Other");
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_EQ(other->messages.back(), 0x7F3092u);
    // Read while the program is still running, so the recording must be readable before the close.
    EXPECT_EQ(test::ReadRecording(take).Words(), (std::vector<uint32_t>{0x19C2, 0x7F3092}));

    p.chrome.Image1_MouseDown();
    p.chrome.Image1_MouseUp();
    // Checked after the close, because that is when settings are saved and "Other" could have
    // replaced the stored name.
    EXPECT_EQ(
        ReadRegString(reg, registry::HKEY_CURRENT_USER, kMidiMapKey, "CurrentInstrument").GetText(),
        "Test");
    EXPECT_EQ(ReadRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Channel").GetText(),
              "3");
}

// The kept sound goes out after the window's own instrument, which stays the first message; one
// of bank 0 that the window's instrument is already sends nothing more. It is kept again.
TEST_F(PlayerTest, TheKeptSoundFollowsTheWindowsOwnInstrument) {
    const struct {
        const char* bank;
        const char* preset;
        std::vector<uint32_t> sent;
        const char* display;
    } cases[] = {
        {"8",
         "4",
         {0xC0 | 4 << 8, 0xB0, 0xB0 | 32 << 8 | 8 << 16, 0xC0 | 4 << 8},
         "8:004 - Electric Piano 1"},
        {"0", "4", {0xC0 | 4 << 8}, "004 - Electric Piano 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bank);
        WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, "Instr", "4");
        WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Bank", c.bank);
        WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Preset", c.preset);
        TestProgram t(reg, dir.path().toStdString());
        ASSERT_TRUE(t.Start());
        PlayerParts& p = t.player->parts;
        EXPECT_EQ(t.device->messages, c.sent);
        EXPECT_EQ(p.pl.Label1->Caption(), c.display);
        p.chrome.Image1_MouseDown();
        p.chrome.Image1_MouseUp();
        EXPECT_EQ(ReadRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Bank").GetText(),
                  c.bank);
        EXPECT_EQ(ReadRegString(reg, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Preset").GetText(),
                  c.preset);
    }
}

}  // namespace
}  // namespace vornic
