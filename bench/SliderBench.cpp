// What the player pays for the sliders: creating one by class identifier (library already
// loaded), a late-bound BValue read and ASetValue call, and one drag step of the value model.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "platform/com/ControlHost.h"
#include "slider/Dravex2.h"
#include "slider/SliderModel.h"

namespace {

using namespace vornic::com;
using vornic::Variant;

// BENCHMARK_MAIN leaves no room for a QApplication, so the first call makes one. The application
// comes before the widget that needs it, and argc and argv are static because Qt requires them to
// live as long as the application.
QWidget& Host() {
    static int argc = 1;
    static char name[] = "slider_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static QWidget host;
    return host;
}

const char* kVPosBar = "{6B8DAF1F-38E1-4287-9AD4-3ED6A36D7431}";

void BM_CreateVPosBar(benchmark::State& state) {
    // Fetched outside the loop, so starting Qt is not timed.
    QWidget& host = Host();
    for (auto _ : state) {
        // The control is destroyed at the end of each pass, so the time covers its removal as
        // well.
        auto bar = HostedControl::Create(kVPosBar, &host, {0, 0, 1140, 270});
        benchmark::DoNotOptimize(bar.get());
    }
}
BENCHMARK(BM_CreateVPosBar);

void BM_ReadBValue(benchmark::State& state) {
    auto bar = HostedControl::Create(kVPosBar, &Host(), {0, 0, 1140, 270});
    bar->Put(dravex::DISPID_gRange, Variant::Int32(127000));
    Variant v;
    for (auto _ : state) {
        bar->Get(dravex::DISPID_BValue, &v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ReadBValue);

void BM_ASetValueFromText(benchmark::State& state) {
    auto bar = HostedControl::Create(kVPosBar, &Host(), {0, 0, 1140, 270});
    bar->Put(dravex::DISPID_gRange, Variant::Int32(127000));
    // The value arrives as text, and building the Variant and the argument list is part of each
    // timed call.
    for (auto _ : state) bar->Call(dravex::DISPID_ASetValue, {Variant::Text("64000")});
}
BENCHMARK(BM_ASetValueFromText);

void BM_TrackDragStep(benchmark::State& state) {
    dravex::SliderModel m(dravex::Axis::Horizontal, 15);
    m.SetRange(Variant::Int32(127000));
    // The drag begins here, once; every timed move continues it with the button still held.
    m.TrackPress(dravex::kLeftButton, 300);
    float p = 200;
    for (auto _ : state) {
        m.TrackMove(dravex::kLeftButton, p);
        // The position climbs from 200 in steps of 7 to 907, the first above 900, then returns to
        // 200: 102 positions, each different from the one before.
        p = p > 900 ? 200 : p + 7;
        benchmark::DoNotOptimize(m.Value());
    }
}
BENCHMARK(BM_TrackDragStep);

}  // namespace

BENCHMARK_MAIN();
