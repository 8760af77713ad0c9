// The pitch bend on the program's own clock and timer: how many bend messages a second of
// gliding sends (thinned to one per 5 ms at most), and the processor time of a held bend key,
// repeats included, while it glides and once it rests at the top.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "tests/support/MemoryPlayer.h"

namespace {

using namespace vornic;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void Deliver(QWidget* to, QEvent::Type type, Qt::Key key = Qt::Key_Home) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

int BendsIn(const std::vector<uint32_t>& words) {
    return static_cast<int>(std::count_if(
        words.begin(), words.end(), [](uint32_t w) { return (w & 0xF0) == kPitchBendStatus; }));
}

// Runs the window's events for `ms`, delivering a repeat of the held key every `repeatMs` (the
// X server's rate is 25 a second).
void Hold(test::MemoryPlayer& p, int ms, int repeatMs, Qt::Key key = Qt::Key_Home) {
    QEventLoop loop;
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout,
                     [&] { Deliver(p.pl.Picture1, QEvent::KeyPress, key); });
    repeat.start(repeatMs);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the window's events until the bend rests.
void UntilRest(test::MemoryPlayer& p) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (p.parts.expression.Bend().AtRest()) loop.quit();
    });
    look.start(1);
    loop.exec();
}

// Home pressed and the glide to the top, then let go and the glide back: the messages each
// way, per second of gliding.
void BM_BendGlide(benchmark::State& state) {
    test::MemoryPlayer p("bench-bend-glide");
    double messages = 0, gliding = 0;
    for (auto _ : state) {
        p.device->messages.clear();
        QElapsedTimer clock;
        clock.start();
        Deliver(p.pl.Picture1, QEvent::KeyPress);
        UntilRest(p);
        Deliver(p.pl.Picture1, QEvent::KeyRelease);
        UntilRest(p);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        messages += BendsIn(p.device->messages);
        gliding += seconds;
        if (p.parts.expression.Bend().Sent() != kPitchBendCentre)
            state.SkipWithError("the bend did not come back to the centre");
    }
    state.counters["bends_per_glide"] = messages / double(state.iterations()) / 2;
    state.counters["bends_per_s"] = messages / gliding;
}
BENCHMARK(BM_BendGlide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Home held for a second with the keyboard's repeats: the processor time per second held, for
// the whole second (the glide in its first 100 ms) and for a second held at the top; beside it,
// a second of the repeats of a key that does nothing in mode I (F5), which is what the window
// system's delivery costs by itself.
void BM_HeldBendKey(benchmark::State& state) {
    test::MemoryPlayer p("bench-bend-held");
    const int repeatMs = 40;
    double gliding = 0, resting = 0, other = 0;
    for (auto _ : state) {
        const double before = ProcessSeconds();
        Hold(p, 1000, repeatMs, Qt::Key_F5);
        other += ProcessSeconds() - before;
        const double start = ProcessSeconds();
        Deliver(p.pl.Picture1, QEvent::KeyPress);
        Hold(p, 1000, repeatMs);
        const double glided = ProcessSeconds();
        Hold(p, 1000, repeatMs);
        const double rested = ProcessSeconds();
        Deliver(p.pl.Picture1, QEvent::KeyRelease);
        UntilRest(p);
        state.SetIterationTime(3.0);
        gliding += glided - start;
        resting += rested - glided;
        p.device->messages.clear();
    }
    state.counters["cpu_ms_first_second"] = 1000 * gliding / double(state.iterations());
    state.counters["cpu_ms_per_s_at_top"] = 1000 * resting / double(state.iterations());
    state.counters["cpu_ms_per_s_other_key"] = 1000 * other / double(state.iterations());
}
BENCHMARK(BM_HeldBendKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
