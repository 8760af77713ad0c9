// The note engine's press up to the device, and the built-in synthesizer's start and latency.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>

#include "platform/midi/file/MidiFileOut.h"
#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/midi/synth/SynthProbe.h"
#include "tests/support/EnginePlayer.h"

namespace {

using namespace vornic;

// A press of a five-note chord (Major 9th): registers, five note ons through MidiSystem's
// checks into the memory device, and the key's record of sent notes.
void BM_SendNoteOnFiveNoteChord(benchmark::State& state) {
    test::EnginePlayer p("bench-press");
    p.panel.chordType = 8;
    p.state.Velocity = 100;
    for (auto _ : state) {
        SendNoteOn(p.engine, 0, 'A');
        p.state.NotesSentByKey.clear();
        if (p.device->messages.size() > 100000) p.device->messages.clear();
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_SendNoteOnFiveNoteChord);

// Press and release of that chord with no release delay.
void BM_PressReleaseFiveNoteChord(benchmark::State& state) {
    test::EnginePlayer p("bench-press-release");
    p.panel.chordType = 8;
    p.state.Velocity = 100;
    for (auto _ : state) {
        SendNoteOn(p.engine, 0, 'A');
        SendNoteOff(p.engine, 0, 'A');
        if (p.device->messages.size() > 100000) p.device->messages.clear();
    }
}
BENCHMARK(BM_PressReleaseFiveNoteChord);

// One message into a recording (three small writes: after the end, the length, the old end).
void BM_RecorderSend(benchmark::State& state) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("vornic-bench-" + std::to_string(getpid()) + ".mid");
    midi::MidiFileOut out(file, midi::MidiFileOut::Existing::Replace);
    out.Open();
    for (auto _ : state) out.Send(0x643C90);
    out.Close();
    std::filesystem::remove(file);
}
BENCHMARK(BM_RecorderSend);

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// The synthesizer's start on its worker: SoundFont load (with dynamic sample loading) and the
// first program ready; rendered by hand, so no sound card is needed. Argument: 0 the default
// SoundFont, 1 TimGM6mb.
void BM_SynthStart(benchmark::State& state) {
    midi::SynthSettings s;
    s.soundFont = state.range(0) == 0 ? midi::FindSoundFont(midi::DefaultSoundFontFolders())
                                      : "/usr/share/sounds/sf2/TimGM6mb.sf2";
    s.audioDrivers = {std::string(midi::kNoAudioDriver)};
    double grown = 0;
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        midi::FluidSynthOut synth(s);
        if (!synth.Open() || !midi::SynthProbe(synth).WaitUntilReady(std::chrono::seconds(20))) {
            state.SkipWithError("the SoundFont does not load");
            break;
        }
        synth.Send(0x0000C0);                       // the first program change loads its samples
        midi::SynthProbe(synth).ChannelProgram(0);  // once it has been played
        grown = ResidentMegabytes() - before;
        synth.Close();
    }
    state.SetLabel(s.soundFont.string());
    state.counters["resident_MB"] = grown;
}
BENCHMARK(BM_SynthStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the start-up path itself waits for: Open, which checks the SoundFont's header and hands
// the rest to the worker.
void BM_SynthOpenCall(benchmark::State& state) {
    midi::SynthSettings s;
    s.soundFont = midi::FindSoundFont(midi::DefaultSoundFontFolders());
    s.audioDrivers = {std::string(midi::kNoAudioDriver)};
    for (auto _ : state) {
        midi::FluidSynthOut synth(s);
        if (!synth.Open()) {
            state.SkipWithError("no SoundFont");
            break;
        }
        state.PauseTiming();
        midi::SynthProbe(synth).WaitUntilReady(std::chrono::seconds(20));
        synth.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SynthOpenCall)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The delay the configured audio buffers add, and whether a real audio driver starts here.
void BM_SynthConfiguredLatency(benchmark::State& state) {
    const midi::SynthSettings s;
    midi::SynthSettings real = s;
    real.soundFont = midi::FindSoundFont(midi::DefaultSoundFontFolders());
    std::string driver = "none started";
    for (auto _ : state) {
        midi::FluidSynthOut synth(real);
        if (synth.Open() && midi::SynthProbe(synth).WaitUntilReady(std::chrono::seconds(20)))
            driver = midi::SynthProbe(synth).AudioDriver();
    }
    state.SetLabel("driver: " + driver);
    state.counters["latency_ms"] = s.LatencyMs();
    state.counters["period_frames"] = s.periodSize;
    state.counters["periods"] = s.periods;
}
BENCHMARK(BM_SynthConfiguredLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
