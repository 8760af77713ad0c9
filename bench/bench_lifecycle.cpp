// Start-up (Load and the first activation with every setting stored) and shut-down (the eight
// writes) of the main window, with the real window, skin, store and string table; the calls
// outside the window do nothing here.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "player/engine/PlayerState.h"
#include "player/window/Lifecycle.h"
#include "player/window/PL.h"
#include "player/window/RG.h"

namespace {

using namespace vornic;

// One object answers for both sliders: the Slider argument is ignored everywhere, so neither can
// be told from the other.
class NoCalls : public LifecycleCalls {
  public:
    bool CheckPrevInstance() override { return false; }
    bool CheckMidiDevices() override { return true; }
    bool OpenMidiOut() override { return true; }
    void midiOutReset() override {}
    void midiOutClose() override {}
    void Image4_MouseUp(int) override {}
    void Image8_MouseUp(int) override {}
    void List1_MouseUp() override {}
    void mVOL_OnScroll() override {}
    void Sus_OnScroll() override {}
    void ASelBackground1(Slider, const std::string&, int16_t) override {}
    void gRange(Slider, const Variant&) override {}
    // Reports success but keeps nothing, so a later BValue does not show the value that was set.
    bool ASetValue(Slider, const Variant&) override { return true; }
    Variant BValue(Slider) override { return Variant::Int32(64000); }
};

void StoreAll(registry::Registry& reg) {
    // Each row is a value name and its text, the form WriteRegString is given for every setting,
    // numbers included.
    const char* values[][2] = {{"Top", "1500"},   {"Left", "3000"}, {"ModeL", "1"},
                               {"Instr", "25"},   {"Chord", "3"},   {"Vol", "64000"},
                               {"Sus", "120000"}, {"Octave", " 24"}};
    for (auto& v : values) WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, v[0], v[1]);
}

void BM_LoadAndFirstActivation(benchmark::State& st) {
    QTemporaryDir dir;
    registry::Registry reg(dir.filePath("registry.db").toStdString());
    // Filled once, outside the loop: the passes read the settings, and the cost of storing them is
    // not measured.
    StoreAll(reg);
    NoCalls calls;
    for (auto _ : st) {
        // Window, state and Lifecycle are made anew so that Activate is a first activation in
        // every pass. Their construction and destruction are timed along with the two calls.
        PL pl;
        PlayerState state;
        Lifecycle life(pl, state, reg, calls, [] {});
        life.Load();
        life.Activate();
        // Uses a result of the activation, so that the compiler cannot treat it as unneeded.
        benchmark::DoNotOptimize(state.FirstActivate);
    }
}
BENCHMARK(BM_LoadAndFirstActivation)->Unit(benchmark::kMillisecond);

void BM_LaterActivation(benchmark::State& st) {
    QTemporaryDir dir;
    registry::Registry reg(dir.filePath("registry.db").toStdString());
    NoCalls calls;
    PL pl;
    PlayerState state;
    Lifecycle life(pl, state, reg, calls, [] {});
    // These two calls use up the first activation; without them the first timed pass would differ
    // from the rest. Nothing was stored beforehand, so Load meets an empty store.
    life.Load();
    life.Activate();
    for (auto _ : st) life.Activate();
}
BENCHMARK(BM_LaterActivation)->Unit(benchmark::kMicrosecond);

void BM_QueryUnload(benchmark::State& st) {
    QTemporaryDir dir;
    registry::Registry reg(dir.filePath("registry.db").toStdString());
    // With the settings already present, the first pass overwrites values just as the later ones
    // do.
    StoreAll(reg);
    NoCalls calls;
    PL pl;
    PlayerState state;
    for (auto _ : st) {
        Lifecycle life(pl, state, reg, calls, [] {});
        // Reset for each pass, so an answer left by one call cannot reach the next.
        bool cancel = false;
        life.QueryUnload(cancel, 0);
    }
}
BENCHMARK(BM_QueryUnload)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the QApplication is constructed, so the order of these two lines
    // matters. The application then has to outlive the benchmarks, which create windows.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
