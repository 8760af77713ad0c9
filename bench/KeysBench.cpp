// A key event delivered to the main window, up to the note ons handed to the device: Qt's
// delivery to Picture1, the key translation and repeat filter, the layout, the held flag, the
// indicator and the note engine.
#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <chrono>

#include "platform/keyboard/AutoRepeat.h"
#include "tests/support/MemoryPlayer.h"

namespace {

using namespace vornic;

void Deliver(QWidget* to, QEvent::Type type) {
    QKeyEvent event(type, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

// The press of A with the chord type Major 9th: five note ons. Only the press is timed (by hand:
// pausing the benchmark's own timer costs more than the press); the release runs untimed.
void BM_KeyPressToFiveNoteOns(benchmark::State& state) {
    test::MemoryPlayer p("bench-key-press");
    p.pl.List2->SetListIndex(8);
    QWidget* picture1 = p.pl.Picture1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Deliver(picture1, QEvent::KeyPress);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (p.device->messages.size() != 5) state.SkipWithError("not five note ons");
        Deliver(picture1, QEvent::KeyRelease);
        p.device->messages.clear();
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_KeyPressToFiveNoteOns)->UseManualTime();

// Press and release together, no release delay: ten messages.
void BM_KeyPressAndReleaseFiveNoteChord(benchmark::State& state) {
    test::MemoryPlayer p("bench-key-pair");
    p.pl.List2->SetListIndex(8);
    QWidget* picture1 = p.pl.Picture1;
    for (auto _ : state) {
        Deliver(picture1, QEvent::KeyPress);
        Deliver(picture1, QEvent::KeyRelease);
        if (p.device->messages.size() > 100000) p.device->messages.clear();
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_KeyPressAndReleaseFiveNoteChord);

// A repeat of a held key: it stops at the held flag.
void BM_RepeatOfAHeldKey(benchmark::State& state) {
    test::MemoryPlayer p("bench-key-repeat");
    QWidget* picture1 = p.pl.Picture1;
    Deliver(picture1, QEvent::KeyPress);
    for (auto _ : state) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(picture1, &repeat);
    }
    if (p.device->messages.size() != 1) state.SkipWithError("a repeat played");
}
BENCHMARK(BM_RepeatOfAHeldKey);

// On X11 every release that Qt does not mark as a repeat asks the server whether the key is
// still down: one round trip. Runs only with a display (DISPLAY=:N keys_bench).
void BM_ServerKeyDownQuery(benchmark::State& state) {
    test::App();
    if (!keyboard::IsKeyDownNow(38)) {
        state.SkipWithError("no X server to ask");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(keyboard::IsKeyDownNow(38));
}
BENCHMARK(BM_ServerKeyDownQuery);

}  // namespace

int main(int argc, char** argv) {
    // The window is never shown; a display is used only when there is one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
