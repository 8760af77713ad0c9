/*
 * Exercises MidiSystem's device choice, handles, message checks and listings, mostly against
 * in-memory devices that record what reaches them. A fixture test fills Options, builds a
 * MidiSystem over the fixture's settings, then compares result codes, recorded messages and the
 * stored mapper name. The settings object outlives a single MidiSystem and carries the mapper's
 * choice to the next one, so a test that depends on that choice sets or clears it before
 * construction. Two tests let the ALSA or JACK lookup run and catch stderr at descriptor level to
 * check what is printed. The last test needs no MidiSystem and checks the filter and packing of
 * incoming bytes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/midi/MidiSystem.h"
#include "platform/midi/memory/MemoryMidiIn.h"
#include "platform/midi/memory/MemoryMidiOut.h"
#include "platform/midi/synth/FluidSynthOut.h"

namespace vornic::midi {
namespace {

// Gives a test its own scratch folder and its own settings. MidiSystem keeps a reference to the
// settings, and as a fixture member they outlive every MidiSystem that a test body creates.
class MidiSystemTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep test processes running at the same time
        // out of each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("vornic-midi-test-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and process ids come round again, so
        // leftovers are removed before the folder is made.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Only the given devices: no synthesizer, no sequencer.
    MidiSystem::Options Only(std::vector<std::shared_ptr<MidiOutDevice>> devices) {
        // The three switches turn off what depends on the machine, which makes ids and counts
        // predictable: the first device given gets id 0, unless the settings name a recorder,
        // which is listed before it. The caller keeps its own shared pointers and can inspect the
        // devices while MidiSystem uses them.
        MidiSystem::Options o;
        o.builtInSynth = false;
        o.alsa = false;
        o.jack = false;
        o.extraDevices = std::move(devices);
        return o;
    }
    // Reads the settings object directly, so it shows what MidiSystem wrote there and not what it
    // merely answers.
    std::optional<std::string> Current() { return settings_.mapperDevice; }
    void SetCurrent(const std::string& name) { settings_.mapperDevice = name; }

    std::filesystem::path dir_;
    MemoryMidiSettings settings_;
};

TEST_F(MidiSystemTest, MapperPicksTheStoredDeviceAndWritesItsChoiceWhenNoneIsStored) {
    struct Case {
        const char* stored;  // nullptr: no value
        const char* chosen;
        bool rewritten;
    };
    const Case cases[] = {
        {nullptr, "A", true},  // absent: the first device, written down
        {"B", "B", false},     // a present device is kept
        {"Gone", "A", true},   // a device that left is replaced
        {"", "A", true},       // an empty name names nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // The MidiSystem of the previous pass may have written its choice here; without the reset
        // the "absent" case would depend on the order of the table.
        settings_.mapperDevice.reset();
        if (c.stored) SetCurrent(c.stored);
        auto a = std::make_shared<MemoryMidiOut>("A");
        auto b = std::make_shared<MemoryMidiOut>("B");
        // The choice is made and stored during construction, so the settings must be ready before
        // this line and can be checked right after it.
        MidiSystem midi(settings_, Only({a, b}));
        EXPECT_EQ(Current(), c.chosen);
        EXPECT_EQ(midi.MapperDeviceName(), c.chosen);
        HMIDIOUT h = 0;
        ASSERT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        EXPECT_NE(h, 0u);
        // Opening through the mapper must reach the chosen device and leave the other closed. For
        // the stored name "Gone" that means A is open and B is not.
        EXPECT_EQ(a->IsOpen(), std::string(c.chosen) == "A");
        EXPECT_EQ(b->IsOpen(), std::string(c.chosen) == "B");
    }
}

TEST_F(MidiSystemTest, NoDeviceAtAll) {
    MidiSystem midi(settings_, Only({}));
    EXPECT_EQ(midi.midiOutGetNumDevs(), 0u);
    // Checked before the open, so it shows that construction alone leaves the setting absent when
    // there is nothing to choose.
    EXPECT_FALSE(Current().has_value());  // nothing chosen, nothing written
    HMIDIOUT h = 0;
    EXPECT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MIDIERR_NODEVICE);
    EXPECT_EQ(h, 0u);
}

// Uses 0x643C90 throughout: status 0x90 in the low byte, then note 0x3C (60), then velocity 0x64
// (100). Handle 0 serves as the one never opened, since handles are counted up from 0x10.
TEST_F(MidiSystemTest, SendResetAndCloseOnlyReachAnOpenHandle) {
    auto dev = std::make_shared<MemoryMidiOut>("A");
    MidiSystem midi(settings_, Only({dev}));
    HMIDIOUT h = 0;
    // Never opened.
    EXPECT_EQ(midi.midiOutShortMsg(h, 0x643C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midi.midiOutReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midi.midiOutClose(h), MMSYSERR_INVALHANDLE);

    ASSERT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midi.midiOutShortMsg(h, 0x643C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midi.midiOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(midi.midiOutClose(h), MMSYSERR_NOERROR);
    EXPECT_FALSE(dev->IsOpen());
    // Copied after the close, so whatever reset and close themselves sent is already in it and
    // only later traffic could make a difference.
    const auto sent = dev->messages;

    // The close button's path: reset and close once more on the closed handle.
    EXPECT_EQ(midi.midiOutReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midi.midiOutClose(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midi.midiOutShortMsg(h, 0x643C90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(dev->messages, sent);

    // A new open gets a new handle; the old one stays dead.
    HMIDIOUT h2 = 0;
    ASSERT_EQ(midi.midiOutOpen(&h2, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Were the number reused, a caller still holding the old handle would play on the new open
    // without noticing.
    EXPECT_NE(h2, h);
    EXPECT_EQ(midi.midiOutShortMsg(h, 0x643C90), MMSYSERR_INVALHANDLE);
}

TEST_F(MidiSystemTest, ResetIsSustainOffAndAllNotesOffOnEveryChannel) {
    auto dev = std::make_shared<MemoryMidiOut>("A");
    MidiSystem midi(settings_, Only({dev}));
    HMIDIOUT h = 0;
    ASSERT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midi.midiOutReset(h), MMSYSERR_NOERROR);
    // Two messages on 16 channels make 32. The exact count also shows that opening the device
    // recorded nothing of its own.
    ASSERT_EQ(dev->messages.size(), 32u);
    for (uint32_t ch = 0; ch < 16; ++ch) {
        // The shift binds tighter than the bitwise or, and value 0 leaves the third byte empty.
        // For channel 3 the pair is 0x40B3 (controller 64) and then 0x7BB3 (controller 123).
        EXPECT_EQ(dev->messages[2 * ch], (0xB0 | ch) | 64 << 8) << ch;
        EXPECT_EQ(dev->messages[2 * ch + 1], (0xB0 | ch) | 123 << 8) << ch;
    }
}

TEST_F(MidiSystemTest, OnlyWellFormedChannelMessagesReachTheDevice) {
    auto dev = std::make_shared<MemoryMidiOut>("A");
    MidiSystem midi(settings_, Only({dev}));
    HMIDIOUT h = 0;
    ASSERT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // The low byte is the status and the data bytes follow upwards: 0x00008090 has first data byte
    // 0x80 and 0x00803C90 has second data byte 0x80, both one past the limit of 127.
    const struct {
        uint32_t word;
        MMRESULT result;
    } cases[] = {
        {0x00643C90, MMSYSERR_NOERROR},     // note on
        {0x0000193C, MMSYSERR_INVALPARAM},  // no status byte
        {0x000000F8, MMSYSERR_INVALPARAM},  // system real time
        {0x00008090, MMSYSERR_INVALPARAM},  // note number 128
        {0x00803C90, MMSYSERR_INVALPARAM},  // velocity 128
        {0x000019C0, MMSYSERR_NOERROR},     // program change
    };
    for (const auto& c : cases) EXPECT_EQ(midi.midiOutShortMsg(h, c.word), c.result) << c.word;
    // A refused word must leave no trace in the device, and the accepted ones arrive unchanged and
    // in order.
    EXPECT_EQ(dev->messages, (std::vector<uint32_t>{0x00643C90, 0x000019C0}));
}

TEST_F(MidiSystemTest, OpenFailuresAreReported) {
    auto busy = std::make_shared<MemoryMidiOut>("Busy");
    busy->refuseOpen = true;
    auto other = std::make_shared<MemoryMidiOut>("Other");
    MidiSystem midi(settings_, Only({busy, other}));
    HMIDIOUT h = 0;
    // The mapper settles on Busy, the first in the list, and its refusal is the result: the open
    // does not move on to Other. The handle variable keeps its 0.
    EXPECT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_ERROR);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(midi.midiOutOpen(nullptr, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    // Two devices have ids 0 and 1, so 2 is the first id out of range.
    EXPECT_EQ(midi.midiOutOpen(&h, 2, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midi.midiOutOpen(&h, MIDI_MAPPER, 0, 0, 0x30000 /* a callback */),
              MMSYSERR_INVALFLAG);
    // This open stays in place on purpose, because the next one asks for the same device while it
    // is held.
    ASSERT_EQ(midi.midiOutOpen(&h, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    HMIDIOUT again = 0;
    EXPECT_EQ(midi.midiOutOpen(&again, 1, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
}

// A device that stops working after it opened is reported with its handle, until it is closed.
TEST_F(MidiSystemTest, ADeviceFailingAfterItOpenedIsReportedWithItsHandle) {
    auto a = std::make_shared<MemoryMidiOut>("A");
    auto b = std::make_shared<MemoryMidiOut>("B");
    MidiSystem midi(settings_, Only({a, b}));
    std::vector<HMIDIOUT> failed;
    midi.SetFailureHandler([&](HMIDIOUT h) { failed.push_back(h); });
    HMIDIOUT ha = 0, hb = 0;
    ASSERT_EQ(midi.midiOutOpen(&ha, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midi.midiOutOpen(&hb, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    b->Fail();
    // The handler has already run when Fail returns, and it got the handle of B, not that of A.
    EXPECT_EQ(failed, std::vector<HMIDIOUT>{hb});
    // A failed device keeps its handle until it is closed, so the result is a device error and not
    // an invalid handle. A plays on unaffected.
    EXPECT_EQ(midi.midiOutShortMsg(hb, 0x643C90), MMSYSERR_ERROR);
    EXPECT_EQ(midi.midiOutShortMsg(ha, 0x643C90), MMSYSERR_NOERROR);
    midi.midiOutClose(ha);
    a->Fail();
    EXPECT_EQ(failed, std::vector<HMIDIOUT>{hb}) << "a closed device is no longer heard";
}

TEST_F(MidiSystemTest, RecorderIsPresentWhenTheMapperNamesAnAbsolutePath) {
    const std::string file = (dir_ / "take.mid").string();
    const struct {
        std::string stored;
        bool present;
    } cases[] = {
        {"MIDI File: " + file, true},
        {"MIDI File: take.mid", false},  // relative: no device, the mapper chooses another
        {"MIDI File:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Set anew on each pass, since a name that is not present gets replaced in the settings by
        // the mapper's choice.
        SetCurrent(c.stored);
        MidiSystem midi(settings_, Only({std::make_shared<MemoryMidiOut>("A")}));
        // Two means the recorder and A; one means A alone. The file itself does not exist yet, so
        // its absolute path is enough to make the recorder a device.
        EXPECT_EQ(midi.midiOutGetNumDevs(), c.present ? 2u : 1u);
        EXPECT_EQ(midi.MapperDeviceName(), c.present ? c.stored : "A");
    }
}

TEST_F(MidiSystemTest, SynthesizerIsTheDefaultWhenASoundFontIsFound) {
    MidiSystem::Options o;
    o.alsa = false;
    o.jack = false;
    o.extraDevices = {std::make_shared<MemoryMidiOut>("A")};
    // A folder that is never created, so the search finds nothing whatever the machine has
    // installed.
    o.soundFontFolders = {dir_ / "none"};
    {
        MidiSystem midi(settings_, o);  // no SoundFont: no synthesizer
        EXPECT_EQ(midi.DeviceNames(), std::vector<std::string>{"A"});
    }
    // The first MidiSystem stored "A", which is still present and would be kept. Clearing it lets
    // the second one make a default choice.
    settings_.mapperDevice.reset();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next MidiSystem looks for it.
    std::ofstream(dir_ / "piano.sf2") << "not read until the device opens";
    o.soundFontFolders = {dir_};
    MidiSystem midi(settings_, o);
    EXPECT_EQ(midi.DeviceNames(), (std::vector<std::string>{std::string(kSynthDeviceName), "A"}));
    EXPECT_EQ(Current(), std::string(kSynthDeviceName));
}

// Runs f with the process's stderr caught; returns what was written there.
template <class F>
std::string CatchStderr(F f) {
    // Text still buffered belongs to the real stderr and must go out before the descriptor is
    // switched.
    fflush(stderr);
    const int saved = dup(2);
    char name[] = "/tmp/vornic-stderr-XXXXXX";
    const int fd = mkstemp(name);
    // Replacing descriptor 2 also catches what C libraries print, which swapping a C++ stream
    // buffer would miss.
    dup2(fd, 2);
    f();
    // Flushed while descriptor 2 still points at the file; later the text would land on the real
    // stderr and be missing from the result.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Opened afresh by name, so reading starts at the beginning, while the first descriptor's
    // offset stands after the text just written.
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    close(fd);
    unlink(name);
    return text.str();
}

// alsa-lib's own complaint stays quiet (it is information); one warning of the program's says
// why there are no ALSA ports.
TEST_F(MidiSystemTest, WithoutASequencerTheOtherDevicesCountAndOneLineSaysWhy) {
    // Only the existence of the sequencer's device node is tested. With one present, its ports
    // would change the count and the warning would have no cause.
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
    MidiSystem::Options o = Only({std::make_shared<MemoryMidiOut>("A")});
    o.alsa = true;
    uint32_t count = 99;
    // The MidiSystem lives and dies inside the call, so anything printed while it shuts down is
    // caught as well.
    const std::string printed = CatchStderr([&] {
        MidiSystem midi(settings_, o);
        count = midi.midiOutGetNumDevs();
    });
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find("no ALSA sequencer"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
}

// Without a JACK server nothing of JACK is listed and nothing is printed: where no server's
// socket is, libjack is not even asked; where a stale one lies (a server that was killed),
// libjack's complaint goes to the log as information.
TEST_F(MidiSystemTest, WithoutAJackServerNothingOfItIsListedAndNothingIsPrinted) {
    // The process id makes a server name that no running JACK server should have, so a real one on
    // the machine does not affect the result.
    const std::string server = "vornic-none-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    // With process id 4321 and user id 1000 this gives /dev/shm/jack_vornic-none-4321_1000_0.
    const std::string stale = "/dev/shm/jack_" + server + "_" + std::to_string(getuid()) + "_0";
    // The pass without a socket has to come first, because the second pass leaves the socket file
    // in place.
    for (bool socketLeft : {false, true}) {
        SCOPED_TRACE(socketLeft ? "a stale socket" : "no socket");
        if (socketLeft) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
            // Binding is what creates the file, and closing the descriptor does not remove it. If
            // it failed, the second pass would only repeat the first.
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            close(fd);  // nobody listens there
        }
        MidiSystem::Options o = Only({std::make_shared<MemoryMidiOut>("A")});
        o.jack = true;
        std::vector<std::string> outputs, inputs;
        const std::string printed = CatchStderr([&] {
            MidiSystem midi(settings_, o);
            outputs = midi.DeviceNames();
            inputs = midi.InputNames();
        });
        EXPECT_EQ(outputs, std::vector<std::string>{"A"});
        EXPECT_TRUE(inputs.empty());
        EXPECT_EQ(printed, "");
    }
    // A bound socket's file stays until it is unlinked, and a later bind to the same path would
    // fail.
    unlink(stale.c_str());
}

TEST_F(MidiSystemTest, TheInputsTheOptionsAddAreListedAndMadeByName) {
    auto keys = std::make_shared<MemoryMidiIn>("Keys");
    auto pads = std::make_shared<MemoryMidiIn>("Pads");
    MidiSystem::Options o = Only({});
    o.extraInputs = {keys, pads};
    MidiSystem midi(settings_, o);
    EXPECT_EQ(midi.InputNames(), (std::vector<std::string>{"Keys", "Pads"}));
    // Compares pointers: the input handed out is the very object given in the options, not a new
    // one of the same name.
    EXPECT_EQ(midi.MakeInput("Pads"), pads);
    EXPECT_EQ(midi.MakeInput("None"), nullptr);
    EXPECT_EQ(midi.MakeInput(""), nullptr);
}

// What comes in is passed on only when it is a whole channel message.
TEST(MidiInDevice, OnlyWholeChannelMessagesArePassedOn) {
    // Zero can mark a refused message because a channel message has a status of at least 0x80 in
    // its low byte and never packs to 0.
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t word;  // 0: not passed on
    };
    // Packing puts the status lowest and the data bytes above it: 0x90, 60, 100 becomes 0x643C90,
    // and 0xE3, 0x00, 0x40 becomes 0x4000E3. The length must fit the status exactly: 0xC0 and 0xD0
    // take one data byte, the other kinds here two.
    const Case cases[] = {
        {{0x90, 60, 100}, 0x90 | 60 << 8 | 100 << 16},
        {{0x8F, 60, 0}, 0x8F | 60 << 8},
        {{0xB0, 64, 127}, 0xB0 | 64 << 8 | 127 << 16},
        {{0xE3, 0x00, 0x40}, 0xE3 | 0x40 << 16},
        {{0xC1, 5}, 0xC1 | 5 << 8},  // program change: one data byte
        {{0xD0, 80}, 0xD0 | 80 << 8},
        {{0xC1, 5, 0}, 0},        // one byte too many
        {{0x90, 60}, 0},          // one too few
        {{0x90, 60, 200}, 0},     // a data byte with its top bit set
        {{0x3C, 100}, 0},         // running status: no status byte
        {{0xF8}, 0},              // clock
        {{0xFE}, 0},              // active sensing
        {{0xF0, 0x7E, 0xF7}, 0},  // system exclusive
        {{}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // For the empty case the pointer may be null and the size is 0, so the length has to
        // decide before a byte is read.
        const bool channel = IsChannelMessage(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(channel, c.word != 0);
        // Packing is tried only on bytes that passed the check; for the others there is no
        // expected word to compare.
        if (channel) {
            EXPECT_EQ(PackMessage(c.bytes.data(), c.bytes.size()), c.word);
        }
    }
}

}  // namespace
}  // namespace vornic::midi
