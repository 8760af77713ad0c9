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

QCoreApplication& CoreApp() {
    static int argc = 1;
    static char name[] = "jack_midi_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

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
    }

    // A MIDI service that knows only JACK.
    MidiSystem::Options JackOnly() {
        MidiSystem::Options o;
        o.builtInSynth = false;
        o.alsa = false;
        return o;
    }

    // Takes what the peer received until it holds `count` events (or the wait ends).
    std::vector<JackPeer::Event> Receive(JackPeer& peer, size_t count) {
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
        return peer.Connect(out.PortName(), peer.InName()) &&
               UntilLive([&] { out.Send(kProbe); }, [&] { return !peer.Take().empty(); });
    }
    // The peer reaches Vornic's input. Probes still on their way reach the receiver the test
    // sets next: it passes them over (IsProbe).
    static bool Linked(JackPeer& peer, JackMidiIn& in) {
        bool arrived = false;
        in.SetReceiver([&](uint32_t) { arrived = true; });
        const bool live =
            peer.Connect(peer.OutName(), in.PortName()) && UntilLive(
                                                               [&] {
                                                                   peer.Send({kProbe, 0, 0});
                                                               },
                                                               [&] { return arrived; });
        in.SetReceiver(nullptr);
        return live;
    }
    static bool IsProbe(uint32_t word) { return word == kProbe; }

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
    ASSERT_NE(jack_port_by_name(peer.Client(), "vornic:midi_out"), nullptr);
    EXPECT_TRUE(Connections(peer.Client(), "vornic:midi_out").empty());
    EXPECT_EQ(midi.midiOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(jack_port_by_name(peer.Client(), "vornic:midi_out"), nullptr)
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
    for (int i = 0; i < 200; ++i) {
        send((i % 2 ? 0x80 : 0x90) | (i % 128) << 8 | (i % 2 ? 0 : 100) << 16);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    for (int i = 0; i < 3500; ++i) send(0xB0 | (i % 128) << 8 | (i / 128) << 16);
    send(0xC5 | 25 << 8);
    const auto got = Receive(peer, sent.size());
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(got[i].Word(), sent[i]) << "message " << i;
        if (i > 0) {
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
    EXPECT_EQ(in.PortName(), "vornic:midi_in");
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
    ASSERT_TRUE(peer.Disconnect(peer.OutName(), in.PortName()));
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
    EXPECT_EQ(log.Warnings("vornic.midi"), 1) << "one line says the server stopped";
    EXPECT_NE(midi.midiOutShortMsg(h, 0x80 | 60 << 8), MMSYSERR_NOERROR);
    EXPECT_EQ(midi.midiOutClose(h), MMSYSERR_NOERROR);
    in->Close();
    EXPECT_TRUE(WaitFor([&] { return midi.DeviceNames().empty(); }));

    ASSERT_TRUE(server_.Start());
    EXPECT_TRUE(
        WaitFor([&] { return midi.DeviceNames() == std::vector<std::string>{"JACK MIDI"}; }));
    HMIDIOUT again = 0;
    ASSERT_EQ(midi.midiOutOpen(&again, *midi.DeviceId("JACK MIDI"), 0, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    JackPeer peer;
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(peer.Connect("vornic:midi_out", peer.InName()));
    EXPECT_TRUE(UntilLive([&] { midi.midiOutShortMsg(again, 0x90 | 62 << 8 | 100 << 16); },
                          [&] { return !peer.Take().empty(); }))
        << "the new output plays";
    EXPECT_TRUE(midi.MakeInput("JACK MIDI")->Open());
}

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
