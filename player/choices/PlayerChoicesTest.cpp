#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/midi/device/MidiOutDevice.h"
#include "platform/midi/file/MidiFileOut.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SynthProbe.h"
#include "player/choices/PlayerChoices.h"
#include "player/engine/MidiMessages.h"
#include "player/settings/RG.h"
#include "player/window/Mnu.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryPlayer.h"
#include "tests/support/MidiFileReader.h"
#include "tests/support/MidiWords.h"

namespace vornic {
namespace {

using Words = std::vector<uint32_t>;
using test::ExpectEveryNoteOffOnce;
using test::ResetWords;

class PlayerChoicesTest : public testing::Test {
  protected:
    PlayerChoices& choices() { return p.parts.choices; }
    std::string StoredOutput() {
        const Variant v =
            ReadRegString(p.store, registry::HKEY_CURRENT_USER, kMidiMapKey, "CurrentInstrument");
        return v.IsEmpty() ? "<absent>" : v.GetText();
    }

    test::MemoryPlayer p;
};

// Switching while keys are held (one on the keyboard, one under the mouse, one ringing on its
// release): every note stops exactly once on the old device, before its reset and close; the
// new device starts with the current instrument, its name is shown and stored.
TEST_F(PlayerChoicesTest, SwitchingWhileKeysAreHeldStopsEveryNoteExactlyOnce) {
    p.pl.List1->SetListIndex(25);
    p.state.SustainTime = 2000;
    p.keyboard.Picture1_KeyDown('G');                       // 55
    p.keyboard.Picture1_KeyUp('G');                         // ringing on
    p.keyboard.Picture1_KeyDown('A');                       // 48, held
    p.parts.mouseKeys.PL_MouseDown(1, 0, 3780 + 80, 3300);  // key 9: 57, held

    ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Second"));
    const Words old = p.device->messages;
    ASSERT_GE(old.size(), size_t(midi::kResetMessageCount));
    const Words notes(old.begin(), old.end() - midi::kResetMessageCount);
    EXPECT_EQ(Words(old.end() - midi::kResetMessageCount, old.end()), ResetWords());
    ExpectEveryNoteOffOnce(notes);
    EXPECT_FALSE(p.device->IsOpen());
    EXPECT_EQ(p.second->messages, Words{ProgramChangeMessage(25)});
    EXPECT_EQ(p.pl.Label4->Caption(), "Second");
    EXPECT_EQ(StoredOutput(), "Second");

    // The keys' real releases, when they come, stop nothing more on either device.
    p.keyboard.Picture1_KeyUp('A');
    p.parts.mouseKeys.PL_MouseUp(1, 0, 3780 + 80, 3300);
    SendPendingReleases(p.parts.engine);
    EXPECT_EQ(p.device->messages, old);
    EXPECT_EQ(p.second->messages, Words{ProgramChangeMessage(25)});
    // And the player plays on the new device.
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_EQ(p.second->messages.back(), NoteOnMessage(48, 100));
}

TEST_F(PlayerChoicesTest, ADeviceThatDoesNotOpenGetsAMessageAndThePlayerGoesBack) {
    p.second->refuseOpen = true;
    const std::string stored = StoredOutput();
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_FALSE(p.parts.outputChoice.SwitchOutput("Second"));
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].text, "Unable to open the MIDI output \"Second\".");
    EXPECT_EQ(p.boxes.shown[0].icon, MsgIcon::Stop);
    // Back on the old device, reopened, with the instrument sent again; nothing left sounding.
    EXPECT_TRUE(p.device->IsOpen());
    EXPECT_EQ(p.device->opens, 2);
    EXPECT_EQ(p.device->messages.back(), ProgramChangeMessage(0));
    ExpectEveryNoteOffOnce(p.device->messages);
    EXPECT_TRUE(p.second->messages.empty());
    EXPECT_EQ(p.pl.Label4->Caption(), "Test");
    EXPECT_EQ(StoredOutput(), stored) << "the stored choice is untouched";
    p.keyboard.Picture1_KeyUp('A');
    EXPECT_EQ(p.device->messages.back(), ProgramChangeMessage(0)) << "A was stopped already";
}

// A device that opened and stops working afterwards (the built-in synthesizer whose start
// failed on its worker) is left as one that does not open is: a message, back to the old one.
TEST_F(PlayerChoicesTest, ADeviceThatFailsAfterTheSwitchGetsAMessageAndThePlayerGoesBack) {
    const std::string stored = StoredOutput();
    ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Second"));
    p.second->Fail();
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].text, "Unable to open the MIDI output \"Second\".");
    EXPECT_EQ(p.ends, 0) << "the program plays on";
    EXPECT_TRUE(p.device->IsOpen());
    EXPECT_EQ(p.device->messages.back(), ProgramChangeMessage(0));
    EXPECT_EQ(p.pl.Label4->Caption(), "Test");
    EXPECT_EQ(StoredOutput(), stored);
    p.second->Fail();
    EXPECT_EQ(p.boxes.shown.size(), 1u) << "a closed device is no longer heard";
}

// The output of the start that played and then lost its server (JACK stopped) has no output
// before it: the player lets go of the held notes and plays on without an output until another
// is chosen; a switched-to output that is lost goes back as one that failed.
TEST_F(PlayerChoicesTest, AnOutputThatLosesItsServerLeavesThePlayerRunning) {
    p.keyboard.Picture1_KeyDown('A');
    p.device->Lose();
    EXPECT_EQ(p.ends, 0) << "the program plays on";
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].text,
              "The MIDI output \"Test\" stopped working.\nChoose another one in the menu's MIDI "
              "Output list.");
    EXPECT_EQ(p.pl.Label4->Caption(), "");
    EXPECT_FALSE(p.state.KeyHeld[0]) << "the held key was let go";
    EXPECT_TRUE(p.parts.midi.NameOf(p.state.hMidiOut).empty()) << "no output";
    p.keyboard.Picture1_KeyUp('A');
    p.keyboard.Picture1_KeyDown('S');  // nowhere to go, and nothing breaks

    ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Second"));
    EXPECT_EQ(p.pl.Label4->Caption(), "Second");
    p.keyboard.Picture1_KeyUp('S');
    p.keyboard.Picture1_KeyDown('D');
    EXPECT_EQ(p.second->messages.back(), NoteOnMessage(52, 100));

    ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Test"));
    p.device->Lose();
    ASSERT_EQ(p.boxes.shown.size(), 2u);
    EXPECT_EQ(p.boxes.shown[1].text, "The MIDI output \"Test\" stopped working.");
    EXPECT_EQ(p.pl.Label4->Caption(), "Second") << "back to the output before";
    EXPECT_EQ(StoredOutput(), "Test") << "its server may come back: it stays the choice";
}

// An output that starts in the background, as the built-in synthesizer does, becomes the stored
// choice once it plays; until then the store names the output that played before.
TEST_F(PlayerChoicesTest, ASwitchIsKeptOnlyOnceTheNewOutputPlays) {
    p.second->startsLater = true;
    const std::string stored = StoredOutput();
    ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Second"));
    EXPECT_EQ(p.pl.Label4->Caption(), "Second");
    EXPECT_EQ(StoredOutput(), stored) << "still starting";
    p.second->Start();
    EXPECT_EQ(StoredOutput(), "Second");
}

// An output whose start fails leaves the one before playing and stored, however often it is
// tried; the program plays on.
TEST_F(PlayerChoicesTest, AnOutputWhoseStartFailsLeavesThePreviousPlayingAndStored) {
    p.second->startsLater = true;
    const std::string stored = StoredOutput();
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Second"));
        p.second->Fail();
        EXPECT_EQ(p.ends, 0);
        EXPECT_TRUE(p.device->IsOpen());
        EXPECT_EQ(p.parts.midi.NameOf(p.state.hMidiOut), "Test");
        EXPECT_EQ(p.pl.Label4->Caption(), "Test");
        EXPECT_EQ(StoredOutput(), stored);
    }
    EXPECT_EQ(p.boxes.shown.size(), 3u);
    // Switched away from before it started, the way back is still the output that played.
    ASSERT_TRUE(p.parts.outputChoice.SwitchOutput("Second"));
    p.device->refuseOpen = true;
    EXPECT_FALSE(p.parts.outputChoice.SwitchOutput("Test"));
    EXPECT_EQ(p.parts.midi.NameOf(p.state.hMidiOut), "") << "Test does not open again";
    EXPECT_EQ(StoredOutput(), stored);
}

TEST_F(PlayerChoicesTest, SwitchingToTheDeviceInUseChangesNothing) {
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_TRUE(p.parts.outputChoice.SwitchOutput("Test"));
    EXPECT_EQ(p.device->messages, Words{NoteOnMessage(48, 100)});
    EXPECT_EQ(p.device->opens, 1);
}

// Every note, program change and controller goes to the chosen channel; the reset still covers
// all sixteen. A change while a key is held stops its note on the old channel first.
TEST_F(PlayerChoicesTest, TheChannelCarriesEverythingButTheReset) {
    p.pl.List1->SetListIndex(3);
    p.keyboard.Picture1_KeyDown('A');
    p.TakeSent();
    p.parts.channelChoice.SelectChannel(10);
    EXPECT_EQ(p.TakeSent(), (Words{0x003080, 0x0003C9}))
        << "A off on channel 1, then the instrument on channel 10";
    p.keyboard.Picture1_KeyDown('A');
    p.keyboard.Picture1_KeyDown(160);  // the pedal
    p.keyboard.Picture1_KeyUp(160);
    p.keyboard.Picture1_KeyUp('A');
    p.sound.NextInstrument();
    EXPECT_EQ(p.TakeSent(), (Words{0x643099, 0x7F40B9, 0x0040B9, 0x003089, 0x0004C9}));
    p.sound.Panic();
    EXPECT_EQ(p.TakeSent(), ResetWords());

    for (int bad : {0, 17, -3}) p.parts.channelChoice.SelectChannel(bad);
    EXPECT_EQ(p.state.Channel, 9);
    EXPECT_TRUE(p.Sent().empty());
}

TEST_F(PlayerChoicesTest, TheChannelIsKeptUnderOptions) {
    p.state.Channel = 9;
    choices().Save();
    EXPECT_EQ(
        ReadRegString(p.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Channel").GetText(),
        "10");
    const struct {
        const char* stored;  // nullptr: absent
        int channel;         // 0-15 after the restore
    } cases[] = {{"10", 9}, {" 16 ", 15}, {"1", 0}, {"0", 4},
                 {"17", 4}, {"x", 4},     {"", 4},  {nullptr, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        if (c.stored)
            WriteRegString(p.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, "Channel", c.stored);
        else
            p.store.RegDeleteTreeA(registry::HKEY_LOCAL_MACHINE,
                                   "Software\\Brennow Software\\Vornic\\Options");
        p.state.Channel = 4;
        choices().Restore();
        EXPECT_EQ(p.state.Channel, c.channel);
    }
}

// A recording holds what is sent from its start, beginning with the current instrument, while
// the output goes on playing; it is a valid file after every message.
TEST_F(PlayerChoicesTest, RecordingWritesWhatIsPlayedWhileTheOutputPlaysOn) {
    const auto file = p.dir / "take.mid";
    p.pl.List1->SetListIndex(25);
    p.keyboard.Picture1_KeyDown('S');  // before the recording: not in it
    p.keyboard.Picture1_KeyUp('S');
    ASSERT_TRUE(p.parts.recordingChoice.StartRecording(file));
    EXPECT_TRUE(p.parts.out.Recording());
    EXPECT_EQ(test::ReadRecording(file).Words(), Words{ProgramChangeMessage(25)});
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_EQ(test::ReadRecording(file).Words(),
              (Words{ProgramChangeMessage(25), NoteOnMessage(48, 100)}));
    p.keyboard.Picture1_KeyUp('A');
    p.parts.recordingChoice.StopRecording();
    p.keyboard.Picture1_KeyDown('D');  // after it: not in it either
    const test::Recording take = test::ReadRecording(file);
    EXPECT_TRUE(take.valid);
    EXPECT_EQ(take.Words(),
              (Words{ProgramChangeMessage(25), NoteOnMessage(48, 100), NoteOffMessage(48)}));
    // The output had everything.
    EXPECT_EQ(p.device->messages.size(), 5u);
}

TEST_F(PlayerChoicesTest, ARecordingThatCannotBeWrittenSaysSoAndChangesNothing) {
    EXPECT_FALSE(p.parts.recordingChoice.StartRecording("/nonexistent-folder/take.mid"));
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].text,
              "Unable to write \"/nonexistent-folder/take.mid\": "
              "nothing is recorded.");
    EXPECT_FALSE(p.parts.out.Recording());
    EXPECT_TRUE(p.Sent().empty());
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_EQ(p.Sent(), Words{NoteOnMessage(48, 100)});
}

// A place that takes no recording (a folder, a device, a file that cannot be written) gets one
// line and a message; the output plays on as it was, and nothing is recorded.
TEST_F(PlayerChoicesTest, APlaceThatTakesNoRecordingGetsOneLineAndChangesNothing) {
    const std::filesystem::path places[] = {p.dir.path(), "/dev/null", "/proc/version"};
    for (const auto& place : places) {
        SCOPED_TRACE(place);
        test::LogCapture log;
        p.boxes.shown.clear();
        EXPECT_FALSE(p.parts.recordingChoice.StartRecording(place));
        EXPECT_EQ(log.Warnings("vornic.midi"), 1);
        EXPECT_EQ(log.Warnings("vornic.midi", place.string()), 1);
        ASSERT_EQ(p.boxes.shown.size(), 1u);
        EXPECT_FALSE(p.parts.out.Recording());
        EXPECT_TRUE(p.device->IsOpen());
        EXPECT_TRUE(p.Sent().empty());
    }
    p.keyboard.Picture1_KeyDown('A');
    EXPECT_EQ(p.Sent(), Words{NoteOnMessage(48, 100)});
}

TEST(PlayerChoices, TheDefaultRecordingIsNamedForTheMomentInTheMusicFolder) {
    test::App();
    const QDateTime at(QDate(2026, 12, 16), QTime(5, 19, 49));
    const auto file = RecordingChoice::DefaultRecordingFile(at);
    EXPECT_EQ(file.filename(), "Vornic 2026-12-16 05-19-49.mid");
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    const std::filesystem::path folder = !music.isEmpty() && QFileInfo(music).isDir()
                                             ? music.toStdString()
                                             : QDir::homePath().toStdString();
    EXPECT_EQ(file.parent_path(), folder);
}

// The menu lists the devices as they are, the one in use checked; choosing one switches to it.
// The MIDI OUT label opens the same list.
TEST_F(PlayerChoicesTest, TheOutputListComesFromTheMenuAndFromTheLabel) {
    p.pl.show();
    QStringList shown;
    QString checked;
    QTimer::singleShot(200, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            for (QAction* a : popup->actions()) {
                shown << a->text();
                if (a->isChecked()) checked = a->text();
            }
            popup->close();
        }
    });
    p.parts.outputChoice.Label4_Click();
    EXPECT_EQ(shown, (QStringList{"Test", "Second"}));
    EXPECT_EQ(checked, "Test");

    Mnu& mnu = p.parts.chrome.MnuWindow();
    emit mnu.outputMenu->Opening();
    ASSERT_EQ(mnu.outputMenu->Items().size(), 2u);
    emit mnu.outputMenu->Items()[1]->Click();
    EXPECT_EQ(p.pl.Label4->Caption(), "Second");
    emit mnu.outputMenu->Opening();
    EXPECT_TRUE(mnu.outputMenu->Items()[1]->Checked());
    EXPECT_FALSE(mnu.outputMenu->Items()[0]->Checked());

    // The channels and the recording item say what is chosen.
    p.state.Channel = 2;
    emit mnu.m_mnu->Opening();
    EXPECT_TRUE(mnu.channelMenu->Items()[2]->Checked());
    EXPECT_FALSE(mnu.channelMenu->Items()[0]->Checked());
    EXPECT_EQ(mnu.recordItem->Caption(), "&Record to MIDI File...");
}

// The Keys items and the key labels: the menu changes them, shows them checked, and the close
// keeps them beside the channel.
TEST_F(PlayerChoicesTest, TheKeyChoicesComeFromTheMenuAndAreKept) {
    Mnu& mnu = p.parts.chrome.MnuWindow();
    emit mnu.m_mnu->Opening();
    EXPECT_TRUE(mnu.byPositionItem->Checked());
    EXPECT_FALSE(mnu.byLetterItem->Checked());
    EXPECT_TRUE(mnu.keyLabelsItem->Checked());
    EXPECT_FALSE(mnu.velocityFromMouseItem->Checked());

    emit mnu.byLetterItem->Click();
    emit mnu.keyLabelsItem->Click();
    emit mnu.velocityFromMouseItem->Click();
    EXPECT_TRUE(p.parts.mouseKeys.VelocityFromPosition());
    EXPECT_EQ(p.keyboard.Mapping(), keyboard::KeyMapping::ByLetter);
    EXPECT_FALSE(p.parts.keyLabels.Shown());
    emit mnu.m_mnu->Opening();
    EXPECT_FALSE(mnu.byPositionItem->Checked());
    EXPECT_TRUE(mnu.byLetterItem->Checked());
    EXPECT_FALSE(mnu.keyLabelsItem->Checked());
    EXPECT_TRUE(mnu.velocityFromMouseItem->Checked());

    choices().Save();
    auto stored = [&](const char* name) {
        return ReadRegString(p.store, registry::HKEY_LOCAL_MACHINE, kOptionsKey, name).GetText();
    };
    EXPECT_EQ(stored("Keys"), "Letter");
    EXPECT_EQ(stored("KeyLabels"), "0");
    EXPECT_EQ(stored("VelocityFromMouse"), "1");
    emit mnu.byPositionItem->Click();
    emit mnu.keyLabelsItem->Click();
    emit mnu.velocityFromMouseItem->Click();
    choices().Restore();  // what was kept comes back
    EXPECT_EQ(p.keyboard.Mapping(), keyboard::KeyMapping::ByLetter);
    EXPECT_FALSE(p.parts.keyLabels.Shown());
    EXPECT_TRUE(p.parts.mouseKeys.VelocityFromPosition());
}

// A player whose output is the recorder that the store names, beside "Synth", a device that
// starts in the background as the built-in synthesizer does.
struct RecorderPlayer {
    QApplication& app = test::App();
    test::TempDir dir{"vornic-recorder-player"};
    registry::Registry store{dir / "registry.db"};
    const std::filesystem::path take = dir / "take.mid";
    const std::string recorder = NameRecorder(take);
    std::shared_ptr<midi::MemoryMidiOut> synth = std::make_shared<midi::MemoryMidiOut>("Synth");
    test::RecordingBoxes boxes;
    int ends = 0;
    PlayerParts parts{
        test::MemoryOptions(store, {synth}, dir.path(), boxes, [this](int) { ++ends; })};

    RecorderPlayer() {
        synth->startsLater = true;
        EXPECT_TRUE(parts.port.OpenMidiOut());
        for (int i = 0; i < 128; ++i) parts.pl.List1->AddItem(QString::number(i));
        for (const Chord& chord : ChordIntervals)
            parts.pl.List2->AddItem(
                QString::fromLatin1(chord.name.data(), static_cast<qsizetype>(chord.name.size())));
        parts.pl.List1->SetListIndex(0);
        parts.pl.List2->SetListIndex(0);
        parts.pl.Label3->SetCaption("0");
        parts.sound.SelectOctave(4);
        parts.state.Velocity = 100;
    }
    std::string NameRecorder(const std::filesystem::path& file) {
        const std::string name = std::string(midi::kMidiFilePrefix) + file.string();
        store.SetString(registry::HKEY_CURRENT_USER, kMidiMapKey, kCurrentInstrumentValue, name);
        return name;
    }
    std::string Stored() {
        return store.GetString(registry::HKEY_CURRENT_USER, kMidiMapKey, kCurrentInstrumentValue)
            .value_or("<absent>");
    }
    std::string Playing() { return parts.midi.NameOf(parts.state.hMidiOut); }
    void Play(int16_t key) {
        parts.keyboard.Picture1_KeyDown(key);
        parts.keyboard.Picture1_KeyUp(key);
    }
    // The notes of the recording, and whether it reads as one whole file.
    Words Notes(bool* valid = nullptr) {
        const test::Recording r = test::ReadRecording(take);
        if (valid) *valid = r.valid;
        Words notes;
        for (uint32_t w : r.Words())
            if ((w & 0xE0) == 0x80) notes.push_back(w);
        return notes;
    }
};

// Going back to the recorder, whether from an output that does not open or from one whose start
// fails, goes on with the recording: what it held stays, and it stays the stored choice.
TEST(PlayerChoicesRecorder, GoingBackToTheRecorderKeepsWhatItRecorded) {
    RecorderPlayer r;
    r.Play('A');
    r.synth->refuseOpen = true;
    EXPECT_FALSE(r.parts.outputChoice.SwitchOutput("Synth"));
    EXPECT_EQ(r.Playing(), r.recorder);
    r.Play('S');
    r.synth->refuseOpen = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(r.parts.outputChoice.SwitchOutput("Synth"));
        EXPECT_EQ(r.Stored(), r.recorder) << "the synthesizer is still starting";
        r.synth->Fail();
        EXPECT_EQ(r.ends, 0) << "the player plays on";
        EXPECT_EQ(r.Playing(), r.recorder);
        EXPECT_EQ(r.Stored(), r.recorder);
    }
    r.Play('D');
    bool valid = false;
    EXPECT_EQ(r.Notes(&valid),
              (Words{NoteOnMessage(48, 100), NoteOffMessage(48), NoteOnMessage(50, 100),
                     NoteOffMessage(50), NoteOnMessage(52, 100), NoteOffMessage(52)}));
    EXPECT_TRUE(valid);
}

// Once another output has played and been kept, the recorder that played before stays in the
// list for the rest of the run: chosen again, it goes on with its recording.
TEST(PlayerChoicesRecorder, TheRecorderChosenAgainGoesOnWithItsRecording) {
    RecorderPlayer r;
    r.Play('A');
    ASSERT_TRUE(r.parts.outputChoice.SwitchOutput("Synth"));
    r.synth->Start();
    EXPECT_EQ(r.Stored(), "Synth");
    r.Play('S');  // on the synthesizer
    const auto listed = r.parts.midi.DeviceNames();
    EXPECT_NE(std::find(listed.begin(), listed.end(), r.recorder), listed.end());
    ASSERT_TRUE(r.parts.outputChoice.SwitchOutput(r.recorder));
    EXPECT_EQ(r.Stored(), r.recorder);
    r.Play('D');
    EXPECT_EQ(r.Notes(), (Words{NoteOnMessage(48, 100), NoteOffMessage(48), NoteOnMessage(52, 100),
                                NoteOffMessage(52)}));
}

// A recorder whose file is no recording to go on with, or no file at all, gets one line that
// says why; the player goes back to the output it played on, and the file is left as it is.
TEST(PlayerChoicesRecorder, ARecorderThatCannotOpenGetsOneLineAndTheOutputPlaysOn) {
    RecorderPlayer r;
    ASSERT_TRUE(r.parts.outputChoice.SwitchOutput("Synth"));
    r.synth->Start();
    const std::filesystem::path text = r.dir / "notes.mid";
    std::ofstream(text) << "not a recording\n";
    const struct {
        std::filesystem::path file;
        const char* why;
    } cases[] = {
        {text, "it holds something other than a recording of this program"},
        {r.dir.path(), "it is a folder"},
        {"/dev/null", "it is a device, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Named in the store as vornic-reg would name it.
        const std::string name = r.NameRecorder(c.file);
        test::LogCapture log;
        EXPECT_FALSE(r.parts.outputChoice.SwitchOutput(name));
        EXPECT_EQ(log.Warnings("vornic.midi"), 1);
        EXPECT_EQ(log.Warnings("vornic.midi", c.why), 1);
        EXPECT_EQ(r.Playing(), "Synth");
        EXPECT_EQ(r.ends, 0);
    }
    std::ifstream in(text);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a recording\n");
}

// Runs the window system's events until `done` or 20 seconds have passed.
template <class F>
void WaitFor(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
}

// Another SoundFont while the built-in synthesizer plays: it loads beside the old one, then
// takes over and the instrument is sent again; a file that is no SoundFont leaves the old one.
TEST(PlayerChoicesSoundFont, AnotherFontTakesOverOrTheOldOneStays) {
    test::App();
    test::TempDir dir{"vornic-soundfont"};
    registry::Registry store(dir / "registry.db");
    const std::filesystem::path first = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(first))
        GTEST_SKIP() << first << " is missing: install the timgm6mb-soundfont package";
    const std::filesystem::path second = dir / "Second.sf2";
    std::filesystem::create_symlink(first, second);
    const std::filesystem::path text = dir / "notes.sf2";
    std::ofstream(text) << "not a SoundFont at all\n";
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "SoundFont", first.string());
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "none");
    test::RecordingBoxes boxes;
    PlayerParts::Options o = test::MemoryOptions(store, {}, dir.path(), boxes, [](int) {});
    o.midi.builtInSynth = true;
    std::vector<QString> dialogStarts;  // where the file dialog opened
    o.dialogs.soundFont = [&](QWidget*, const QString& start) -> std::optional<QString> {
        dialogStarts.push_back(start);
        return std::nullopt;
    };
    PlayerParts parts(std::move(o));
    ASSERT_TRUE(parts.port.OpenMidiOut());
    midi::FluidSynthOut* synth = parts.midi.SynthOf(parts.state.hMidiOut);
    ASSERT_NE(synth, nullptr);
    ASSERT_TRUE(midi::SynthProbe(*synth).WaitUntilReady(std::chrono::seconds(20)));
    for (int i = 0; i < 128; ++i) parts.pl.List1->AddItem(QString::number(i));
    parts.pl.List1->SetListIndex(25);

    auto storedFont = [&] {
        return store.GetString(registry::HKEY_CURRENT_USER, kSynthKey, "SoundFont");
    };
    parts.soundFontChoice.ChangeSoundFont(text);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The SoundFont " + text.string() +
                                       " did not load: it is not a SoundFont.\n"
                                       "The SoundFont in use stays.");
    EXPECT_EQ(synth->SoundFont(), first);
    EXPECT_EQ(storedFont(), first.string());

    parts.soundFontChoice.ChangeSoundFont(second);
    WaitFor([&] { return storedFont() == second.string(); });
    EXPECT_EQ(synth->SoundFont(), second);
    EXPECT_EQ(storedFont(), second.string());
    EXPECT_EQ(midi::SynthProbe(*synth).ChannelProgram(0), 25) << "the instrument was sent again";
    EXPECT_EQ(boxes.shown.size(), 1u);
    // The dialog opens on the font in use, not merely in its folder.
    parts.soundFontChoice.AskAndChangeSoundFont();
    EXPECT_EQ(dialogStarts, std::vector<QString>{QString::fromStdString(second.string())});

    // A file that looks like a SoundFont but is damaged inside is found out by loading it.
    const std::filesystem::path damaged = dir / "damaged.sf2";
    std::ofstream(damaged, std::ios::binary)
        << std::string("RIFF\x00\x10\x00\x00sfbkLIST", 16) << std::string(4096, '\x55');
    test::LogCapture log;
    parts.soundFontChoice.ChangeSoundFont(damaged);
    WaitFor([&] { return boxes.shown.size() >= 2; });
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(log.Warnings("vornic.synth"), 1) << "one line for the one failure";
    EXPECT_EQ(boxes.shown[1].text.rfind("The SoundFont " + damaged.string() + " did not load: ", 0),
              0u)
        << boxes.shown[1].text;
    EXPECT_EQ(synth->SoundFont(), second);
    EXPECT_EQ(storedFont(), second.string());
}

// The built-in synthesizer itself, switched to from another output: kept once its start in the
// background has succeeded; with a SoundFont that is damaged inside, its start fails and the
// output before plays on, still the stored choice.
TEST(PlayerChoicesSoundFont, TheSynthesizerIsKeptOnlyOnceItPlays) {
    const std::filesystem::path font = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << font << " is missing: install the timgm6mb-soundfont package";
    test::App();
    test::TempDir dir{"vornic-synth-switch"};
    registry::Registry store(dir / "registry.db");
    const std::filesystem::path damaged = dir / "damaged.sf2";
    std::ofstream(damaged, std::ios::binary)
        << std::string("RIFF\x00\x10\x00\x00sfbkLIST", 16) << std::string(4096, '\x55');
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "none");
    store.SetString(registry::HKEY_CURRENT_USER, kMidiMapKey, kCurrentInstrumentValue, "Test");
    auto stored = [&] {
        return store.GetString(registry::HKEY_CURRENT_USER, kMidiMapKey, kCurrentInstrumentValue);
    };
    const std::string synth(midi::kSynthDeviceName);
    for (const auto& [soundFont, plays] : {std::pair{damaged, false}, std::pair{font, true}}) {
        SCOPED_TRACE(soundFont);
        store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "SoundFont", soundFont.string());
        auto device = std::make_shared<midi::MemoryMidiOut>("Test");
        test::RecordingBoxes boxes;
        int ends = 0;
        PlayerParts::Options o =
            test::MemoryOptions(store, {device}, dir.path(), boxes, [&](int) { ++ends; });
        o.midi.builtInSynth = true;
        PlayerParts parts(std::move(o));
        ASSERT_TRUE(parts.port.OpenMidiOut());
        ASSERT_TRUE(parts.outputChoice.SwitchOutput(synth));
        WaitFor([&] { return stored() == synth || !boxes.shown.empty(); });
        if (plays) {
            EXPECT_EQ(stored(), synth);
            EXPECT_EQ(parts.midi.NameOf(parts.state.hMidiOut), synth);
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            EXPECT_EQ(stored(), "Test");
            EXPECT_EQ(parts.midi.NameOf(parts.state.hMidiOut), "Test");
            ASSERT_EQ(boxes.shown.size(), 1u);
        }
        EXPECT_EQ(ends, 0);
    }
}

}  // namespace
}  // namespace vornic
