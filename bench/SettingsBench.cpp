// ReadRegString runs on every mouse move of a window drag: how long does one read take in a
// store of a few hundred values?
#include <benchmark/benchmark.h>

#include <filesystem>

#include "player/settings/RG.h"

namespace {

using namespace vornic;
using namespace vornic::registry;

class Store {
  public:
    // A run that was cut short leaves its folder behind. Removing it first makes every Store start
    // with the same contents.
    Store() : dir_(std::filesystem::temp_directory_path() / "vornic-bench-settings") {
        std::filesystem::remove_all(dir_);
        reg_ = std::make_unique<Registry>(dir_ / "registry.db");
        // 20 keys of 20 values make 400; k = 3 and v = 7 store "text 7" as Value7 under
        // Software\Key3.
        for (int k = 0; k < 20; ++k)
            for (int v = 0; v < 20; ++v)
                reg_->SetString(HKEY_CURRENT_USER, "Software\\Key" + std::to_string(k),
                                "Value" + std::to_string(v), "text " + std::to_string(v));
        WriteRegString(*reg_, HKEY_CURRENT_USER, kDesktopKey, "DragFullWindows", "1");
    }
    ~Store() {
        // Members are destroyed only after this body has run, so the registry is released by hand
        // before its file is deleted.
        reg_.reset();
        std::filesystem::remove_all(dir_);
    }
    Registry& reg() { return *reg_; }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<Registry> reg_;
};

void BM_ReadRegString(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        Variant v = ReadRegString(store.reg(), HKEY_CURRENT_USER, kDesktopKey, "DragFullWindows");
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ReadRegString);

void BM_ReadRegStringMissingValue(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        // The key exists, since the constructor wrote DragFullWindows there; only the value is
        // missing.
        Variant v = ReadRegString(store.reg(), HKEY_CURRENT_USER, kDesktopKey, "Absent");
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ReadRegStringMissingValue);

void BM_WriteRegString(benchmark::State& state) {
    Store store;
    // The first pass creates the value, and later ones write the same text over it.
    for (auto _ : state) WriteRegString(store.reg(), HKEY_LOCAL_MACHINE, kSetupKey, "Top", "2880");
}
BENCHMARK(BM_WriteRegString);

}  // namespace

BENCHMARK_MAIN();
