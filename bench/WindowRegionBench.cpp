// The window's outline is cut from the skin's main.bmp once per start: how long does that take,
// against reading the picture one pixel at a time and subtracting every run on its own?
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRegion>
#include <cstdio>

#include "platform/forms/Picture.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/TransparentWinFace.h"

namespace {

constexpr QRgb kKey = qRgb(255, 0, 255);

QImage& Face() {
    static QImage face =
        vornic::forms::LoadPicture(vornic::SkinFolder() + "/main.bmp").value_or(QImage());
    return face;
}

void BM_MakeWindowRegion(benchmark::State& state) {
    const QImage& face = Face();
    for (auto _ : state) {
        auto region = vornic::MakeWindowRegion(face, kKey);
        benchmark::DoNotOptimize(region);
    }
    state.counters["rects"] =
        static_cast<double>(vornic::MakeWindowRegion(face, kKey)->rectCount());
}
BENCHMARK(BM_MakeWindowRegion)->Unit(benchmark::kMicrosecond);

// The method of one pixel read per pixel and one subtraction per run, for comparison.
void BM_PixelByPixel(benchmark::State& state) {
    const QImage& face = Face();
    for (auto _ : state) {
        QRegion region(0, 0, face.width(), face.height());
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width();) {
                while (x < face.width() && (face.pixel(x, y) & RGB_MASK) != (kKey & RGB_MASK)) ++x;
                const int start = x;
                while (x < face.width() && (face.pixel(x, y) & RGB_MASK) == (kKey & RGB_MASK)) ++x;
                if (x > start) region -= QRect(start, y, x - start, 1);
            }
        benchmark::DoNotOptimize(region);
    }
}
BENCHMARK(BM_PixelByPixel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (Face().isNull()) {
        std::fprintf(stderr, "no main.bmp in %s\n", qPrintable(vornic::SkinFolder()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
