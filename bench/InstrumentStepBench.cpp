// Stepping through instruments while playing, on the built-in synthesizer with a large
// SoundFont (FluidR3_GM when installed): Down (a program change, whose samples load on the
// synthesizer's thread) and a key's press and release, twenty times. What counts is how long the
// window's thread is held by each of these events: the longest is the stall a player would feel.
// On a busy machine the scheduler adds its own delays, so each event's processor time and the
// times the thread waited (voluntary context switches: a lock, a read) are counted too. How long
// the key's note waits for the samples to load is a counter of its own. The synthesizer renders
// into no sound card here ("none" output).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QKeyEvent>
#include <algorithm>
#include <chrono>

#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/midi/synth/SynthProbe.h"
#include "player/settings/RG.h"
#include "tests/support/MemoryPlayer.h"

namespace {

using namespace vornic;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Cost {
    double wallMs = 0, cpuMs = 0;
    long waits = 0;
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long VoluntarySwitches() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// The event's delivery to the key input box, timed.
Cost Deliver(QWidget* to, QEvent::Type type, Qt::Key key) {
    const long waits = VoluntarySwitches();
    const double cpu = ThreadCpuMs();
    const auto start = Clock::now();
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
    return {Ms(Clock::now() - start), ThreadCpuMs() - cpu, VoluntarySwitches() - waits};
}

void BM_StepTwentyInstrumentsWhilePlaying(benchmark::State& state) {
    test::App();
    test::TempDir dir{"bench-instruments"};
    registry::Registry store(dir / "registry.db");
    const std::filesystem::path fluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    const auto font = std::filesystem::exists(fluidR3)
                          ? fluidR3
                          : midi::FindSoundFont(midi::DefaultSoundFontFolders());
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "SoundFont", font.string());
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "none");
    test::RecordingBoxes boxes;
    PlayerParts::Options o = test::MemoryOptions(store, {}, dir.path(), boxes, [](int) {});
    o.midi.builtInSynth = true;
    o.midi.thisRunDevice = std::string(midi::kSynthDeviceName);
    PlayerParts parts(std::move(o));
    parts.port.OpenMidiOut();
    for (int i = 0; i < 128; ++i) parts.pl.List1->AddItem(QString::number(i));
    QWidget* picture1 = parts.pl.Picture1;

    double longest = 0, longestCpu = 0, longestWait = 0;
    long waits = 0;
    std::vector<double> stalls;
    for (auto _ : state) {
        midi::FluidSynthOut* synth = parts.midi.SynthOf(parts.state.hMidiOut);
        if (!synth || !midi::SynthProbe(*synth).WaitUntilReady(std::chrono::seconds(30))) {
            state.SkipWithError("the synthesizer did not start");
            break;
        }
        parts.pl.List1->SetListIndex(0);
        parts.sound.SendCurrentInstrument();
        midi::SynthProbe(*synth).ActiveVoices();  // the piano has loaded
        const auto start = Clock::now();
        for (int step = 0; step < 20; ++step) {
            const auto stepStart = Clock::now();
            for (const Cost& c : {Deliver(picture1, QEvent::KeyPress, Qt::Key_Down),
                                  Deliver(picture1, QEvent::KeyRelease, Qt::Key_Down),
                                  Deliver(picture1, QEvent::KeyPress, Qt::Key_A),
                                  Deliver(picture1, QEvent::KeyRelease, Qt::Key_A)}) {
                stalls.push_back(c.wallMs);
                longest = std::max(longest, c.wallMs);
                longestCpu = std::max(longestCpu, c.cpuMs);
                waits += c.waits;
            }
            // Until the note has been played: the samples of the new instrument have loaded.
            midi::SynthProbe(*synth).ActiveVoices();
            longestWait = std::max(longestWait, Ms(Clock::now() - stepStart));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (midi::SynthProbe(*synth).ChannelProgram(0) != 20)
            state.SkipWithError("the instrument did not step");
        // The next round starts from the piano again; the samples of the instruments passed
        // were let go with them, and load again.
    }
    std::sort(stalls.begin(), stalls.end());
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_event_cpu_ms"] = longestCpu;
    state.counters["waits_in_events"] = static_cast<double>(waits);
    state.counters["median_event_ms"] = stalls.empty() ? 0 : stalls[stalls.size() / 2];
    state.counters["longest_note_wait_ms"] = longestWait;
    state.SetLabel(font.string());
}
BENCHMARK(BM_StepTwentyInstrumentsWhilePlaying)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
