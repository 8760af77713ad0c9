// Vornic on JACK, against a JACK server that the benchmark starts as a studio runs it (jackd,
// dummy driver, 48 kHz, 256 frames a period, asynchronous) and a JACK client of its own on the
// other end (tests/support/JackPeer). The figures are counters:
//
// - process_callback: the worst and the mean time of Vornic's process callback over 10 000
//   periods while notes stream both ways (MIDI in and MIDI out), in microseconds and as a share
//   of the period, and how many periods it took more than 5 % of the period in;
// - key_press_to_event: from a key press (the frame JACK's clock shows just before it) to the
//   note on at the peer, in frames past one period (256): 0 means the note landed at the very
//   place in the next period where the key was pressed in its own; "next_period" is the share
//   of notes that landed in the period right after the press's; "lost" counts notes that an
//   xrun dropped;
// - input_to_output: a note on played into vornic:midi_in by one peer, heard at a peer on
//   vornic:midi_out through the player (MIDI input, chord engine, output), against the same note
//   heard at a peer connected to the player straight: the latency Vornic adds, in frames, for the
//   first note and for the last note of the chord, with chord type Note and Major 9th;
// - latency_test: jack_midi_latency_test (jackd2's own tool) through Vornic's input and output,
//   and through a wire (a client that copies its input to its output in the same period, at the
//   same frames: the tool cannot be connected to itself), its lowest, average and highest round
//   trip in frames, on a synchronous server (an xrun would end the tool's run). It plays a
//   program change and channel pressure (-m 2): its note messages are a note off for a note
//   never played, which Vornic rightly drops, so notes cannot go round through it;
// - synth_process_callback: the worst and the mean time of the process callback while the
//   built-in synthesizer renders its sound into out_L and out_R (FluidR3_GM when installed), a
//   five-note chord struck every 50 ms, over 10 000 periods.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "platform/jack/JackClient.h"
#include "platform/midi/jack/JackMidiIn.h"
#include "platform/midi/jack/JackMidiOut.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/midi/synth/SynthProbe.h"
#include "tests/support/JackPeer.h"
#include "tests/support/JackServer.h"
#include "tests/support/MemoryPlayer.h"

namespace {

using namespace vornic;
using test::JackPeer;
using test::WaitFor;

// The whole player, with a store of its own, playing into the JACK MIDI output.
struct PlayerOnJack {
    static PlayerParts::Options Options(registry::Registry& store, const test::TempDir& dir,
                                        test::RecordingBoxes& boxes) {
        PlayerParts::Options o = test::MemoryOptions(store, {}, dir.path(), boxes, [](int) {});
        o.midi.jack = true;
        o.midi.thisRunDevice = std::string(midi::kJackMidiName);
        return o;
    }

    test::TempDir dir{"bench-jack"};
    registry::Registry store{dir / "registry.db"};
    test::RecordingBoxes boxes;
    PlayerParts parts{Options(store, dir, boxes)};
};

// Sends probes until one arrives: a new connection carries only what is sent once the server
// has put it into its graph.
bool Live(const std::function<void()>& probe, const std::function<bool()>& arrived) {
    return WaitFor([&] {
        probe();
        return WaitFor(arrived, std::chrono::milliseconds(20));
    });
}

void BM_ProcessCallbackWhileNotesStream(benchmark::State& state) {
    test::App();
    test::JackServer server(/*synchronous=*/false);
    midi::JackMidiOut out;
    midi::JackMidiIn in;
    JackPeer peer;
    if (!out.Open() || !in.Open() || !peer.Ok() || !peer.Connect(out.PortName(), peer.InName()) ||
        !peer.Connect(peer.OutName(), in.PortName())) {
        state.SkipWithError("no JACK server, or the ports did not connect");
        return;
    }
    uint64_t received = 0;
    in.SetReceiver([&](uint32_t) { ++received; });
    const auto client = out.Client();
    const double periodUs = 1e6 * client->BufferSize() / client->SampleRate();
    constexpr uint64_t kPeriods = 10000;
    for (auto _ : state) {
        client->ResetTimes();
        const uint64_t first = client->Times().periods;
        uint64_t sent = 0;
        int note = 0;
        while (client->Times().periods - first < kPeriods) {
            // A five-note chord each way every two milliseconds, and its release.
            for (int i = 0; i < 5; ++i) {
                out.Send(0x90 | (48 + note + i * 3) << 8 | 100 << 16);
                peer.Send({0x90, static_cast<uint8_t>(60 + i), 90},
                          static_cast<jack_nframes_t>(i * 40));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
            for (int i = 0; i < 5; ++i) {
                out.Send(0x80 | (48 + note + i * 3) << 8);
                peer.Send({0x80, static_cast<uint8_t>(60 + i), 0},
                          static_cast<jack_nframes_t>(i * 40));
            }
            sent += 20;
            note = (note + 1) % 24;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
            peer.Take();
        }
        const auto times = client->Times();
        const double worstUs = times.worst.count() / 1e3;
        const double meanUs =
            times.total.count() / 1e3 / std::max<uint64_t>(times.periods - first, 1);
        state.counters["periods"] = static_cast<double>(times.periods - first);
        state.counters["worst_us"] = worstUs;
        state.counters["worst_pct_of_period"] = 100 * worstUs / periodUs;
        state.counters["mean_us"] = meanUs;
        state.counters["over_5pct_periods"] = static_cast<double>(times.overBudget);
        state.counters["messages_sent"] = static_cast<double>(sent);
        state.counters["messages_in"] = static_cast<double>(received);
    }
}
BENCHMARK(BM_ProcessCallbackWhileNotesStream)->Iterations(1)->Unit(benchmark::kSecond);

void BM_KeyPressToEvent(benchmark::State& state) {
    test::App();
    test::JackServer server(/*synchronous=*/false);
    PlayerOnJack player;
    PlayerParts& parts = player.parts;
    JackPeer peer;
    if (!parts.port.OpenMidiOut() || !peer.Ok() ||
        !peer.Connect("vornic:midi_out", peer.InName())) {
        state.SkipWithError("no JACK server, or the ports did not connect");
        return;
    }
    for (const Chord& chord : ChordIntervals)
        parts.pl.List2->AddItem(QString::fromUtf8(chord.name.data(), chord.name.size()));
    parts.pl.List2->SetListIndex(0);
    parts.pl.Label3->SetCaption("0");
    parts.state.Velocity = 100;
    parts.state.SustainTime = 0;
    Live([&] { parts.out.Send(0xBF); }, [&] { return !peer.Take().empty(); });
    WaitFor([&] { return !peer.Take().empty(); }, std::chrono::milliseconds(50));

    const int64_t period = peer.Period();
    std::mt19937 random(19);
    std::uniform_int_distribution<int> pause(500, 6000);  // microseconds: all over the period
    std::vector<int64_t> delays;
    int nextPeriod = 0, lost = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        const jack_nframes_t pressed = peer.Now();
        parts.keyboard.Picture1_KeyDown('A');
        std::vector<JackPeer::Event> got;
        WaitFor(
            [&] {
                for (auto& e : peer.Take())
                    if ((e.bytes[0] & 0xF0) == 0x90) got.push_back(e);
                return !got.empty();
            },
            std::chrono::seconds(1));
        parts.keyboard.Picture1_KeyUp('A');
        if (got.empty()) {
            ++lost;  // an xrun: the period that carried it was dropped
            continue;
        }
        const int64_t delay = static_cast<int32_t>(got[0].time - pressed);
        delays.push_back(delay);
        if (peer.PeriodOf(got[0].time) == peer.PeriodOf(pressed) + 1) ++nextPeriod;
        WaitFor([&] { return !peer.Take().empty(); }, std::chrono::milliseconds(20));  // note off
    }
    if (delays.empty()) return;
    // How far past one period each note landed: 0 is the very place the key was pressed at.
    std::vector<int64_t> past;
    for (int64_t delay : delays) past.push_back(delay - period);
    std::sort(past.begin(), past.end());
    auto at = [&](double share) { return static_cast<double>(past[(past.size() - 1) * share]); };
    state.counters["period_frames"] = static_cast<double>(period);
    state.counters["past_period_min"] = at(0);
    state.counters["past_period_median"] = at(0.5);
    state.counters["past_period_p90"] = at(0.9);
    state.counters["past_period_max"] = at(1);
    state.counters["next_period_pct"] = 100.0 * nextPeriod / delays.size();
    state.counters["lost"] = lost;
}
BENCHMARK(BM_KeyPressToEvent)->Iterations(500)->Unit(benchmark::kMillisecond);

void BM_MidiInToMidiOut(benchmark::State& state) {
    const int chordType = static_cast<int>(state.range(0));
    test::App();
    test::JackServer server(/*synchronous=*/false);
    PlayerOnJack player;
    PlayerParts& parts = player.parts;
    JackPeer keys("keys"), heard("heard"), straight("straight");
    if (!parts.port.OpenMidiOut() || !parts.midiInput.Select(std::string(midi::kJackMidiName)) ||
        !keys.Ok() || !heard.Ok() || !straight.Ok() ||
        !keys.Connect(keys.OutName(), "vornic:midi_in") ||
        !keys.Connect("vornic:midi_out", heard.InName()) ||
        !keys.Connect(keys.OutName(), straight.InName())) {
        state.SkipWithError("no JACK server, or the ports did not connect");
        return;
    }
    for (const Chord& chord : ChordIntervals)
        parts.pl.List2->AddItem(QString::fromUtf8(chord.name.data(), chord.name.size()));
    parts.pl.List2->SetListIndex(chordType);
    parts.pl.Label3->SetCaption("0");
    parts.state.SustainTime = 0;
    const size_t size = static_cast<size_t>(ChordIntervals[chordType].size);
    Live(
        [&] {
            keys.Send({0xBF, 0, 0});
        },
        [&] { return !heard.Take().empty() && !straight.Take().empty(); });
    WaitFor([&] { return false; }, std::chrono::milliseconds(50));
    heard.Take();
    straight.Take();

    const int64_t period = keys.Period();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(0, static_cast<int>(period) - 1);
    std::vector<int64_t> first, last;
    int lost = 0;
    // Each round plays another note, so a note that comes late from an earlier round is not
    // taken for this one's.
    auto ons = [](std::vector<JackPeer::Event>& into, JackPeer& peer, int root, int top) {
        for (auto& e : peer.Take())
            if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[1] >= root && e.bytes[1] <= top)
                into.push_back(e);
    };
    int round = 0;
    for (auto _ : state) {
        const int root = 30 + (round++ % 4) * 20;  // chords that do not overlap
        const int top = root + ChordIntervals[chordType].intervals[size - 1];
        keys.Send({0x90, static_cast<uint8_t>(root), 100},
                  static_cast<jack_nframes_t>(offset(random)));
        std::vector<JackPeer::Event> through, direct;
        const bool arrived = WaitFor(
            [&] {
                ons(through, heard, root, top);
                ons(direct, straight, root, root);
                return through.size() >= size && !direct.empty();
            },
            std::chrono::seconds(1));
        keys.Send({0x80, static_cast<uint8_t>(root), 0});
        if (!arrived) {
            ++lost;  // an xrun dropped a period
            continue;
        }
        first.push_back(static_cast<int32_t>(through.front().time - direct.front().time));
        last.push_back(static_cast<int32_t>(through[size - 1].time - direct.front().time));
    }
    if (first.empty()) return;
    auto report = [&](const char* name, std::vector<int64_t>& v) {
        std::sort(v.begin(), v.end());
        state.counters[std::string(name) + "_min"] = static_cast<double>(v.front());
        state.counters[std::string(name) + "_median"] = static_cast<double>(v[v.size() / 2]);
        state.counters[std::string(name) + "_max"] = static_cast<double>(v.back());
        state.counters[std::string(name) + "_within_period_pct"] =
            100.0 * std::count_if(v.begin(), v.end(), [&](int64_t d) { return d <= period; }) /
            v.size();
    };
    report("added_first_note", first);
    report("added_last_note", last);
    state.counters["period_frames"] = static_cast<double>(period);
    state.counters["lost"] = lost;
    state.SetLabel(std::string(ChordIntervals[chordType].name));
}
BENCHMARK(BM_MidiInToMidiOut)->Arg(0)->Arg(8)->Iterations(500)->Unit(benchmark::kMillisecond);

// Runs jack_midi_latency_test from `out` (where it sends) to `in` (where it listens) while the
// window's thread handles its events, and reports its figures in frames.
void LatencyTest(benchmark::State& state, const std::string& out, const std::string& in) {
    std::string output;
    std::atomic<bool> done{false};
    std::thread run([&] {
        const std::string command =
            "jack_midi_latency_test -m 2 -s 1000 -t 5 " + out + " " + in + " 2>&1";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
            pclose(pipe);
        }
        done = true;
    });
    WaitFor([&] { return done.load(); }, std::chrono::minutes(5));
    run.join();
    auto frames = [&](const char* what) {
        std::smatch m;
        const std::regex line(std::string(what) + R"(: [\d.]+ ms \(([\d.]+) frames\))");
        return std::regex_search(output, m, line) ? std::stod(m[1]) : -1.0;
    };
    state.counters["lowest_frames"] = frames("Lowest latency");
    state.counters["average_frames"] = frames("Average latency");
    state.counters["highest_frames"] = frames("Highest latency");
    if (frames("Average latency") < 0) state.SkipWithError(output.c_str());
}

// A MIDI input copied to a MIDI output in the same period, event by event.
class Wire {
  public:
    Wire() {
        client_ = jack_client_open("wire", JackNoStartServer, nullptr);
        if (!client_) return;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &Wire::Process, this);
        ok_ = in_ && out_ && jack_activate(client_) == 0;
    }
    ~Wire() {
        if (client_) jack_client_close(client_);
    }
    bool Ok() const { return ok_; }

  private:
    static int Process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Wire*>(arg);
        void* in = jack_port_get_buffer(self->in_, frames);
        void* out = jack_port_get_buffer(self->out_, frames);
        jack_midi_clear_buffer(out);
        const uint32_t count = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) == 0)
                jack_midi_event_write(out, e.time, e.buffer, e.size);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    bool ok_ = false;
};

void BM_LatencyTestThroughAWire(benchmark::State& state) {
    test::App();
    test::JackServer server;
    Wire wire;
    if (!wire.Ok()) {
        state.SkipWithError("no JACK server, or the wire did not start");
        return;
    }
    for (auto _ : state) LatencyTest(state, "wire:in", "wire:out");
}
BENCHMARK(BM_LatencyTestThroughAWire)->Iterations(1)->Unit(benchmark::kSecond);

void BM_LatencyTestThroughVornic(benchmark::State& state) {
    test::App();
    test::JackServer server;
    PlayerOnJack player;
    PlayerParts& parts = player.parts;
    if (!parts.port.OpenMidiOut() || !parts.midiInput.Select(std::string(midi::kJackMidiName))) {
        state.SkipWithError("no JACK server, or the ports did not open");
        return;
    }
    for (auto _ : state) LatencyTest(state, "vornic:midi_in", "vornic:midi_out");
}
BENCHMARK(BM_LatencyTestThroughVornic)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SynthProcessCallback(benchmark::State& state) {
    test::App();
    test::JackServer server(/*synchronous=*/false);
    midi::SynthSettings s;
    const std::filesystem::path fluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    s.soundFont = std::filesystem::exists(fluidR3)
                      ? fluidR3
                      : midi::FindSoundFont(midi::DefaultSoundFontFolders());
    s.audioDrivers = {"jack"};
    midi::FluidSynthOut synth(s);
    if (!synth.Open() || !midi::SynthProbe(synth).WaitUntilReady(std::chrono::seconds(30))) {
        state.SkipWithError("the synthesizer did not start on JACK");
        return;
    }
    const auto client = jack::JackClient::Acquire();
    const double periodUs = 1e6 * client->BufferSize() / client->SampleRate();
    constexpr uint64_t kPeriods = 10000;
    for (auto _ : state) {
        client->ResetTimes();
        const uint64_t first = client->Times().periods;
        int root = 48;
        while (client->Times().periods - first < kPeriods) {
            for (int i = 0; i < 5; ++i) synth.Send(0x90 | (root + i * 4) << 8 | 100 << 16);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            for (int i = 0; i < 5; ++i) synth.Send(0x80 | (root + i * 4) << 8);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
            root = 48 + (root - 47) % 24;
        }
        const auto times = client->Times();
        const double worstUs = times.worst.count() / 1e3;
        state.counters["periods"] = static_cast<double>(times.periods - first);
        state.counters["worst_us"] = worstUs;
        state.counters["worst_pct_of_period"] = 100 * worstUs / periodUs;
        state.counters["over_5pct_periods"] = static_cast<double>(times.overBudget);
        state.counters["mean_us"] =
            times.total.count() / 1e3 / std::max<uint64_t>(times.periods - first, 1);
        state.SetLabel(s.soundFont.filename().string());
    }
    synth.Close();
}
BENCHMARK(BM_SynthProcessCallback)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
