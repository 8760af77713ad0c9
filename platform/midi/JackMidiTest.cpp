// The JACK MIDI devices against a real JACK server (jackd with its dummy driver) that each test
// starts for itself, and another JACK client of the test's (JackPeer) on the other end.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <thread>

#include "platform/jack/JackClient.h"
#include "platform/midi/MidiSystem.h"
#include "platform/midi/jack/JackMidiIn.h"
#include "platform/midi/jack/JackMidiOut.h"
#include "tests/support/JackPeer.h"
#include "tests/support/JackServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace vornic::midi {
namespace {

using test::JackPeer;
using test::JackServer;
using test::WaitFor;
using Loss = MidiInDevice::Loss;

// The input's QSocketNotifier needs a Qt event dispatcher, which the application object provides.
// QCoreApplication keeps references to argc and argv, so both are static; the object is made on
// the first call, shared by the tests and never deleted.
QCoreApplication& CoreApp() {
    static int argc = 1;
    static char name[] = "jack_midi_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Names the ports connected to `port`, which must exist. The "all connections" call also works for
// a port of another client, as here where the peer asks about Vornic's. JACK returns null when
// there are none, which gives an empty vector; otherwise the list ends in a null pointer and has
// to be freed with jack_free.
std::vector<std::string> Connections(jack_client_t* client, const std::string& port) {
    std::vector<std::string> names;
    if (const char** list =
            jack_port_get_all_connections(client, jack_port_by_name(client, port.c_str()))) {
        for (const char** p = list; *p; ++p) names.emplace_back(*p);
        jack_free(list);
    }
    return names;
}

class JackMidiTest : public testing::Test {
  protected:
    void SetUp() override {
        CoreApp();
        ASSERT_TRUE(server_.Start()) << "jackd did not start";
        ASSERT_TRUE(test::WaitForVornic()) << "Vornic's client did not get in";
    }

    // The port of a device that opened, once the JACK thread has registered it.
    template <typename Device>
    static std::string Registered(const Device& device) {
        std::string name;
        WaitFor([&] {
            name = device.PortName();
            return !name.empty();
        });
        return name;
    }

    // A MIDI service that knows only JACK.
    MidiSystem::Options JackOnly() {
        // With the other sources off, tests can compare the device list with exactly one name, or
        // with none once the server is gone.
        MidiSystem::Options o;
        o.builtInSynth = false;
        o.alsa = false;
        return o;
    }

    // Takes what the peer received until it holds `count` events (or the wait ends).
    std::vector<JackPeer::Event> Receive(JackPeer& peer, size_t count) {
        // May return more than `count`, as each batch is taken whole, or fewer when the wait ends;
        // callers therefore check the size. Probes are skipped because UntilLive can send several
        // before the first arrives, and the late ones land here.
        std::vector<JackPeer::Event> got;
        WaitFor([&] {
            for (auto& e : peer.Take())
                if (!IsProbe(e.Word())) got.push_back(e);
            return got.size() >= count;
        });
        return got;
    }

    // A new connection carries only what is sent once the server has put it into its graph:
    // probes go until one arrives. What the probes brought is dropped.
    static bool UntilLive(const std::function<void()>& probe,
                          const std::function<bool()>& arrived) {
        return WaitFor([&] {
            probe();
            return WaitFor(arrived, std::chrono::milliseconds(20));
        });
    }
    static constexpr uint32_t kProbe = 0xBF;  // bank select 0 on channel 16
    // Vornic's output reaches the peer.
    static bool Linked(JackMidiOut& out, JackPeer& peer) {
        return peer.Connect(Registered(out), peer.InName()) &&
               UntilLive([&] { out.Send(kProbe); }, [&] { return !peer.Take().empty(); });
    }
    // The peer reaches Vornic's input. Probes still on their way reach the receiver the test
    // sets next: it passes them over (IsProbe).
    static bool Linked(JackPeer& peer, JackMidiIn& in) {
        bool arrived = false;
        in.SetReceiver([&](uint32_t) { arrived = true; });
        const bool live =
            peer.Connect(peer.OutName(), Registered(in)) && UntilLive(
                                                                [&] {
                                                                    peer.Send({kProbe, 0, 0});
                                                                },
                                                                [&] { return arrived; });
        in.SetReceiver(nullptr);
        return live;
    }
    static bool IsProbe(uint32_t word) { return word == kProbe; }

    // Fixture members outlive the locals of a test body, so devices and peers are destroyed while
    // this server object still exists.
    JackServer server_;
    test::TempDir dir_{"vornic-jack-test"};
};

TEST_F(JackMidiTest, TheOutputIsListedWhileAServerRunsAndItsPortConnectsNowhere) {
    MemoryMidiSettings settings;
    MidiSystem midi(settings, JackOnly());
    EXPECT_EQ(midi.DeviceNames(), std::vector<std::string>{"JACK MIDI"});
    const auto id = midi.DeviceId("JACK MIDI");
    ASSERT_TRUE(id);
    HMIDIOUT h = 0;
    ASSERT_EQ(midi.midiOutOpen(&h, *id, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);

    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(WaitFor([&] { return midi.Started(h); }));
    ASSERT_NE(jack_port_by_name(peer.Client(), "vornic:midi_out"), nullptr);
    EXPECT_TRUE(Connections(peer.Client(), "vornic:midi_out").empty());
    EXPECT_EQ(midi.midiOutClose(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitFor([&] { return !jack_port_by_name(peer.Client(), "vornic:midi_out"); }))
        << "the port goes with the output";
    EXPECT_TRUE(WaitFor([&] {
        const char** clients = jack_get_ports(peer.Client(), "^vornic:", nullptr, 0);
        jack_free(clients);
        return clients == nullptr;
    })) << "no port of Vornic's stays behind";
}

// Everything sent goes out in order and none is lost: messages one by one over many periods, a
// burst of thousands at once, and a message of one data byte.
TEST_F(JackMidiTest, MessagesGoOutInOrderNoneLost) {
    JackMidiOut out;
    ASSERT_TRUE(out.Open());
    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(Linked(out, peer));

    std::vector<uint32_t> sent;
    auto send = [&](uint32_t word) {
        ASSERT_TRUE(out.Send(word));
        sent.push_back(word);
    };
    // Words hold the status in the low byte, then the data bytes: i = 0 gives 0x640090 (note on,
    // note 0, velocity 100), i = 1 gives 0x000180 (note off, note 1). The pauses spread them over
    // many periods.
    for (int i = 0; i < 200; ++i) {
        send((i % 2 ? 0x80 : 0x90) | (i % 128) << 8 | (i % 2 ? 0 : 100) << 16);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Together with the 200 before and the one after, this makes 3701 messages, below the 4096 the
    // output's queue is made with, so Send need not fail even if little is drained meanwhile. The
    // two data bytes count i in base 128, so each word differs and a swap or loss shows.
    for (int i = 0; i < 3500; ++i) send(0xB0 | (i % 128) << 8 | (i / 128) << 16);
    send(0xC5 | 25 << 8);
    const auto got = Receive(peer, sent.size());
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(got[i].Word(), sent[i]) << "message " << i;
        if (i > 0) {
            // The difference is read as signed, so the order still holds where the frame counter
            // wraps round.
            ASSERT_GE(static_cast<int32_t>(got[i].time - got[i - 1].time), 0) << i;
        }
    }
    EXPECT_EQ(got.back().size, 2) << "a program change has one data byte";
    EXPECT_EQ(got.front().size, 3);
}

TEST_F(JackMidiTest, AReceiverThatAnswersAnIncomingEventIsHeardOnePeriodLaterAtItsPlace) {
    JackMidiOut out;
    JackMidiIn in;
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(in.Open());
    EXPECT_EQ(out.Client(), jack::JackClient::Acquire()) << "one client for both ports";
    EXPECT_EQ(Registered(in), "vornic:midi_in");
    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(Linked(peer, in));
    ASSERT_TRUE(Linked(out, peer));
    in.SetReceiver([&](uint32_t word) {
        if (!IsProbe(word)) out.Send(word);
    });
    const jack_nframes_t period = peer.Period();

    // The peer hears its own messages back: in the next period, at the same offset.
    const jack_nframes_t offsets[] = {0, 17, 200, period - 1};
    for (jack_nframes_t offset : offsets) {
        peer.Send({0x90, 60, 100}, offset);
        const auto back = Receive(peer, 1);
        ASSERT_EQ(back.size(), 1u) << offset;
        EXPECT_EQ(back[0].Word(), 0x90u | 60 << 8 | 100 << 16);
        EXPECT_EQ(back[0].time % period, offset % period) << "at its place in the period";
    }
}

TEST_F(JackMidiTest, TheInputHandsOnChannelMessagesInOrderAndDropsSystemMessages) {
    JackMidiIn in;
    ASSERT_TRUE(in.Open());
    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(Linked(peer, in));
    std::vector<uint32_t> got;
    in.SetReceiver([&](uint32_t word) {
        if (!IsProbe(word)) got.push_back(word);
    });

    peer.SendSysex();
    peer.Send({0x91, 60, 90}, 1);
    peer.Send({0xF8}, 2);  // clock
    peer.Send({0xB3, 64, 127}, 3);
    peer.Send({0xE0, 0x00, 0x50}, 4);
    peer.Send({0xC2, 7}, 5);
    peer.Send({0xFE}, 6);  // active sensing
    peer.Send({0x81, 60, 0}, 7);
    // The packed form of the five channel messages: the pitch bend 0xE0, 0x00, 0x50 becomes
    // 0x5000E0, and the program change has no third byte. The last one was sent after the clock
    // and active sensing, so if either had been passed on, it would already be in `got` when the
    // wait ends.
    const std::vector<uint32_t> want = {0x91 | 60 << 8 | 90 << 16, 0xB3 | 64 << 8 | 127 << 16,
                                        0xE0 | 0x50 << 16, 0xC2 | 7 << 8, 0x81 | 60 << 8};
    EXPECT_TRUE(WaitFor([&] { return got.size() >= want.size(); }));
    EXPECT_EQ(got, want);
}

TEST_F(JackMidiTest, ARemovedConnectionToTheInputIsALossAfterWhatCameBeforeIt) {
    JackMidiIn in;
    ASSERT_TRUE(in.Open());
    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(Linked(peer, in));
    std::vector<std::string> seen;
    in.SetReceiver([&](uint32_t word) {
        if (!IsProbe(word)) seen.push_back("message");
    });
    in.SetLossHandler(
        [&](Loss loss) { seen.push_back(loss == Loss::Disconnected ? "disconnected" : "gone"); });
    peer.Send({0x90, 60, 100});
    ASSERT_TRUE(WaitFor([&] { return !seen.empty(); }));
    ASSERT_TRUE(peer.Disconnect(peer.OutName(), Registered(in)));
    EXPECT_TRUE(WaitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"message", "disconnected"}));
}

// The server stopping: one warning, the output fails as a device that lost its server, the
// input is gone, nothing hangs; once a server runs again, both open anew.
TEST_F(JackMidiTest, TheServerStoppingIsOneWarningAndALossAndItsReturnOpensThemAgain) {
    MemoryMidiSettings settings;
    MidiSystem midi(settings, JackOnly());
    HMIDIOUT h = 0;
    ASSERT_EQ(midi.midiOutOpen(&h, *midi.DeviceId("JACK MIDI"), 0, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    int failures = 0;
    midi.SetFailureHandler([&](HMIDIOUT failed) {
        EXPECT_EQ(failed, h);
        ++failures;
    });
    auto in = midi.MakeInput("JACK MIDI");
    ASSERT_TRUE(in && in->Open());
    std::vector<Loss> losses;
    in->SetLossHandler([&](Loss loss) { losses.push_back(loss); });
    ASSERT_EQ(midi.midiOutShortMsg(h, 0x90 | 60 << 8 | 100 << 16), MMSYSERR_NOERROR);

    test::LogCapture log;
    server_.Stop();
    ASSERT_TRUE(WaitFor([&] { return failures > 0 && !losses.empty(); }));
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(midi.Lost(h));
    EXPECT_EQ(losses, std::vector<Loss>{Loss::Gone});
    EXPECT_EQ(log.Warnings("vornic.midi"), 1) << "one line says the server stopped: " << [&] {
        std::string all;
        for (const auto& line : log.Lines())
            if (line.type == QtWarningMsg) all += line.text + "\n";
        return all;
    }();
    EXPECT_NE(midi.midiOutShortMsg(h, 0x80 | 60 << 8), MMSYSERR_NOERROR);
    EXPECT_EQ(midi.midiOutClose(h), MMSYSERR_NOERROR);
    in->Close();
    EXPECT_TRUE(WaitFor([&] { return midi.DeviceNames().empty(); }));

    ASSERT_TRUE(server_.Start());
    EXPECT_TRUE(WaitFor([&] {
        midi.Refresh();
        return midi.DeviceNames() == std::vector<std::string>{"JACK MIDI"};
    }));
    HMIDIOUT again = 0;
    ASSERT_EQ(midi.midiOutOpen(&again, *midi.DeviceId("JACK MIDI"), 0, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(WaitFor([&] { return midi.Started(again); }));
    ASSERT_TRUE(peer.Connect("vornic:midi_out", peer.InName()));
    EXPECT_TRUE(UntilLive([&] { midi.midiOutShortMsg(again, 0x90 | 62 << 8 | 100 << 16); },
                          [&] { return !peer.Take().empty(); }))
        << "the new output plays";
    EXPECT_TRUE(midi.MakeInput("JACK MIDI")->Open());
}

// Close waits for the queue to empty and then for the period count to rise by two, say from 10 to
// 12, before it unregisters the port. The peer is read only after Close, so a message still queued
// when the port went would be missing here.
TEST_F(JackMidiTest, WhatWasSentJustBeforeTheCloseStillGoesOut) {
    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    JackMidiOut out;
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(Linked(out, peer));
    ASSERT_TRUE(out.Reset());
    out.Close();
    EXPECT_EQ(Receive(peer, kResetMessageCount).size(), static_cast<size_t>(kResetMessageCount));
}

}  // namespace
}  // namespace vornic::midi

namespace vornic::midi {
namespace {

bool ConnectedTo(jack_client_t* client, const std::string& port, const std::string& other) {
    const auto all = Connections(client, port);
    return std::find(all.begin(), all.end(), other) != all.end();
}

// What Vornic's port was connected to comes back by itself: when the port is registered again
// (the output chosen again), and when the other program's port comes back; what the user
// removed does not.
TEST_F(JackMidiTest, ConnectionsAreRememberedByNameAndMadeAgainWhenBothEndsAreThere) {
    auto peer = std::make_unique<JackPeer>("synth");
    ASSERT_TRUE(peer->Ok());
    const std::string synthIn = peer->InName();
    auto out = std::make_unique<JackMidiOut>();
    ASSERT_TRUE(out->Open());
    ASSERT_TRUE(peer->Connect(Registered(*out), synthIn));
    ASSERT_TRUE(WaitFor([&] { return jack::Remembered("midi_out").size() == 1; }));
    EXPECT_EQ(jack::Remembered("midi_out"), std::vector<std::string>{synthIn});

    // Away and back.
    out.reset();
    ASSERT_TRUE(WaitFor([&] { return !jack_port_by_name(peer->Client(), "vornic:midi_out"); }));
    EXPECT_EQ(jack::Remembered("midi_out"), std::vector<std::string>{synthIn})
        << "our own port going takes no connection from the memory";
    out = std::make_unique<JackMidiOut>();
    ASSERT_TRUE(out->Open());
    EXPECT_TRUE(WaitFor([&] { return ConnectedTo(peer->Client(), "vornic:midi_out", synthIn); }));

    // The other program quits and starts again.
    peer.reset();
    JackPeer watcher("watcher");
    ASSERT_TRUE(watcher.Ok());
    ASSERT_TRUE(WaitFor([&] { return Connections(watcher.Client(), "vornic:midi_out").empty(); }));
    peer = std::make_unique<JackPeer>("synth");
    ASSERT_TRUE(peer->Ok());
    EXPECT_TRUE(WaitFor([&] { return ConnectedTo(peer->Client(), "vornic:midi_out", synthIn); }))
        << "connected again once the other end is back";
    EXPECT_TRUE(UntilLive([&] { out->Send(kProbe); }, [&] { return !peer->Take().empty(); }))
        << "and what is sent reaches it";

    // The user removes it: it is forgotten and stays removed.
    ASSERT_TRUE(peer->Disconnect("vornic:midi_out", synthIn));
    EXPECT_TRUE(WaitFor([&] { return jack::Remembered("midi_out").empty(); }));
    out = std::make_unique<JackMidiOut>();
    ASSERT_TRUE(out->Open());
    Registered(*out);
    ASSERT_TRUE(jack::Settle(std::chrono::seconds(5)));
    EXPECT_TRUE(Connections(peer->Client(), "vornic:midi_out").empty());
}

// A port that is not there yet, or is not a MIDI port of the other direction: one line each, and
// the first connects once it appears.
TEST_F(JackMidiTest, AConnectionAskedForAPortThatIsNotThereOrDoesNotFitIsOneLine) {
    JackMidiOut out;
    ASSERT_TRUE(out.Open());
    Registered(out);
    test::LogCapture log;
    JackPeer other("other");
    ASSERT_TRUE(other.Ok());
    const std::string later = "late-" + server_.Name() + ":in";
    jack::Connect("midi_out", later);
    jack::Connect("midi_out", other.OutName());      // an output, as ours
    jack::Connect("midi_out", "system:playback_1");  // audio
    ASSERT_TRUE(jack::Settle(std::chrono::seconds(5)));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.Warnings("vornic.midi", "there is no JACK port"), 1);
    EXPECT_EQ(log.Warnings("vornic.midi", "is no MIDI input"), 2);
    EXPECT_EQ(log.Warnings("vornic.midi"), 3);
    EXPECT_TRUE(Connections(other.Client(), "vornic:midi_out").empty());

    JackPeer late("late");
    ASSERT_TRUE(late.Ok());
    EXPECT_TRUE(WaitFor([&] { return ConnectedTo(late.Client(), "vornic:midi_out", later); }));
    EXPECT_EQ(log.Warnings("vornic.midi"), 3);
}

// Two sources play into the input: one that is unplugged takes nothing from the other; the
// last one going is the loss.
TEST_F(JackMidiTest, OnlyTheLastConnectionRemovedFromTheInputIsALoss) {
    JackMidiIn in;
    ASSERT_TRUE(in.Open());
    JackPeer first("first"), second("second");
    ASSERT_TRUE(first.Ok() && second.Ok());
    ASSERT_TRUE(Linked(first, in));
    ASSERT_TRUE(Linked(second, in));
    int losses = 0;
    in.SetLossHandler([&](Loss) { ++losses; });
    ASSERT_TRUE(first.Disconnect(first.OutName(), in.PortName()));
    uint32_t heard = 0;
    in.SetReceiver([&](uint32_t word) { heard = word; });
    EXPECT_TRUE(UntilLive([&] { second.Send({0x90, 60, 100}); }, [&] { return heard != 0; }));
    EXPECT_EQ(losses, 0) << "the second source plays on";
    ASSERT_TRUE(second.Disconnect(second.OutName(), in.PortName()));
    EXPECT_TRUE(WaitFor([&] { return losses > 0; }));
    EXPECT_EQ(losses, 1);
}

// A server that is stopped (SIGSTOP) hangs every call into it: the lists answer at once without
// it and show it as not answering; once it goes on, JACK MIDI is there again.
TEST_F(JackMidiTest, AServerThatHangsIsNotAnsweringAndNothingWaitsForIt) {
    MemoryMidiSettings settings;
    server_.Signal(SIGSTOP);
    MidiSystem midi(settings, JackOnly());
    ASSERT_TRUE(WaitFor([] { return jack::State() == jack::ServerState::NotAnswering; }));
    EXPECT_TRUE(midi.DeviceNames().empty());
    EXPECT_TRUE(midi.InputNames().empty());
    EXPECT_EQ(midi.Unavailable(), std::vector<std::string>{"JACK (not answering)"});
    HMIDIOUT h = 0;
    EXPECT_NE(midi.OpenDevice("JACK MIDI", &h), MMSYSERR_NOERROR);

    server_.Signal(SIGCONT);
    ASSERT_TRUE(WaitFor([&] {
        midi.Refresh();
        return midi.DeviceNames() == std::vector<std::string>{"JACK MIDI"};
    }));
    EXPECT_TRUE(midi.Unavailable().empty());
    EXPECT_EQ(midi.OpenDevice("JACK MIDI", &h), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitFor([&] { return midi.Started(h); }));
}

}  // namespace
}  // namespace vornic::midi
