// Start-up (Load and the first activation with every setting stored) and shut-down (the eight
// writes) of the main window, with the real window, skin, store and string table; the calls
// outside the window do nothing here.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "player/engine/PlayerState.h"
#include "player/lifecycle/Lifecycle.h"
#include "player/settings/RG.h"
#include "player/window/PL.h"

namespace {

using namespace vornic;

// The port and the panel do nothing here: only the window, its skin, the store and the string
// table are measured.
class NoCalls : public MidiPort, public Panel {
  public:
    // The answers are fixed, so no measurement depends on which MIDI devices the machine has.
    bool CheckPrevInstance() override { return false; }
    bool CheckMidiDevices() override { return true; }
    bool OpenMidiOut() override { return true; }
    void midiOutReset() override {}
    void midiOutClose() override {}
    void SelectOctave(int) override {}
    void SelectLayout(int) override {}
    void ApplyInstrument() override {}
    void TakeVelocity() override {}
    void TakeReleaseTime() override {}
    // Both accessors hand out the same object. It keeps no state, so a call through one can't
    // disturb the other, and the reference is valid as long as this NoCalls lives.
    SliderCalls& mVOL() override { return slider_; }
    SliderCalls& Sus() override { return slider_; }

  private:
    struct NoSlider : SliderCalls {
        void ASelBackground1(const std::string&, int16_t) override {}
        void SetRange(const Variant&) override {}
        com::HRESULT ASetValue(const Variant&) override { return com::S_OK; }
        // ASetValue drops what it is given, so this stays 64000 even after a call with 120000.
        Variant BValue() override { return Variant::Int32(64000); }
    } slider_;
};

void StoreAll(registry::Registry& reg) {
    // Pairs of value name and text. Numbers are stored as text too, and " 24" keeps its leading
    // blank, so whatever reads it must accept one.
    const char* values[][2] = {{"Top", "1500"},   {"Left", "3000"}, {"ModeL", "1"},
                               {"Instr", "25"},   {"Chord", "3"},   {"Vol", "64000"},
                               {"Sus", "120000"}, {"Octave", " 24"}};
    for (auto& v : values) WriteRegString(reg, registry::HKEY_LOCAL_MACHINE, kSetupKey, v[0], v[1]);
}

void BM_LoadAndFirstActivation(benchmark::State& st) {
    // Declared before the registry, so destroyed after it: the folder is removed only once the
    // store inside it is gone.
    QTemporaryDir dir;
    registry::Registry reg(dir.filePath("registry.db").toStdString());
    StoreAll(reg);
    NoCalls calls;
    for (auto _ : st) {
        // A new window, state and Lifecycle each pass, because a first activation can be had only
        // once from each set. Building and destroying them is inside the measured time.
        PL pl;
        PlayerState state;
        Lifecycle life(pl, state, reg, calls, calls, [](int) {});
        life.Load();
        life.Activate();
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
    Lifecycle life(pl, state, reg, calls, calls, [](int) {});
    // Load and the first activation run ahead of the loop, leaving only repeated activations to be
    // timed. StoreAll is not called, so they start from an empty store.
    life.Load();
    life.Activate();
    for (auto _ : st) life.Activate();
}
BENCHMARK(BM_LaterActivation)->Unit(benchmark::kMicrosecond);

void BM_QueryUnload(benchmark::State& st) {
    QTemporaryDir dir;
    registry::Registry reg(dir.filePath("registry.db").toStdString());
    // The values exist before the first pass, so no pass is slower for having to create them.
    StoreAll(reg);
    NoCalls calls;
    PL pl;
    PlayerState state;
    for (auto _ : st) {
        // The window and its state are shared by all passes and never loaded; only the Lifecycle
        // is new, and its construction counts in the time.
        Lifecycle life(pl, state, reg, calls, calls, [](int) {});
        bool cancel = false;
        life.QueryUnload(cancel, 0);
    }
}
BENCHMARK(BM_QueryUnload)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which chooses its platform plugin while it is
    // constructed. It also replaces a value set by the user, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
