// A live switch from another output to the built-in synthesizer, as the MIDI Output menu makes
// it: the held notes stopped, the old device reset and closed, the synthesizer opened and given
// the instrument. The call returns once the synthesizer's start runs on its worker; how long
// until it plays (its SoundFont loaded) is a counter of its own. The synthesizer renders into no
// sound card here ("none" driver), with Debian's default SoundFont.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/midi/synth/FluidSynthOut.h"
#include "platform/midi/synth/SoundFontCatalogue.h"
#include "platform/midi/synth/SynthProbe.h"
#include "player/settings/RG.h"
#include "tests/support/MemoryPlayer.h"

namespace {

using namespace vornic;

void BM_SwitchToTheSynthesizer(benchmark::State& state) {
    test::App();
    test::TempDir dir{"bench-switch"};
    registry::Registry store(dir / "registry.db");
    const auto font = midi::FindSoundFont(midi::DefaultSoundFontFolders());
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "SoundFont", font.string());
    store.SetString(registry::HKEY_CURRENT_USER, kSynthKey, "AudioDriver", "none");
    auto memory = std::make_shared<midi::MemoryMidiOut>("Memory");
    test::RecordingBoxes boxes;
    PlayerParts::Options o = test::MemoryOptions(store, {memory}, dir.path(), boxes, [](int) {});
    o.midi.builtInSynth = true;
    o.midi.thisRunDevice = "Memory";
    PlayerParts parts(std::move(o));
    parts.port.OpenMidiOut();
    for (int i = 0; i < 128; ++i) parts.pl.List1->AddItem(QString::number(i));
    parts.pl.List1->SetListIndex(0);

    double untilReady = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!parts.outputChoice.SwitchOutput(std::string(midi::kSynthDeviceName))) {
            state.SkipWithError("the synthesizer did not open");
            break;
        }
        const auto switched = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(switched - start).count());
        midi::FluidSynthOut* synth = parts.midi.SynthOf(parts.state.hMidiOut);
        if (!synth || !midi::SynthProbe(*synth).WaitUntilReady(std::chrono::seconds(30))) {
            state.SkipWithError("the synthesizer did not start");
            break;
        }
        untilReady +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        parts.outputChoice.SwitchOutput("Memory");
    }
    state.counters["until_playing_ms"] = untilReady / std::max<double>(1, state.iterations());
    state.SetLabel(font.string());
}
BENCHMARK(BM_SwitchToTheSynthesizer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
