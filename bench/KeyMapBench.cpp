// Key maps: reading a map file's text, loading a map from its folder (the listing that finds it
// included), switching the map in use on the player as the Keys menu does, and a key played
// through a map.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <array>
#include <fstream>
#include <sstream>

#include "platform/keypositions/KeyPositions.h"
#include "player/keymaps/KeyMapFiles.h"
#include "tests/support/MemoryPlayer.h"

namespace {

using namespace vornic;

constexpr std::array<const char*, 4> kMaps = {"mode-i", "mode-ii", "piano-two-rows",
                                              "wicki-hayden"};

std::filesystem::path ShippedFolder() {
    return QCoreApplication::applicationDirPath().toStdString() + "/keymaps";
}

std::string TextOf(const char* id) {
    std::ifstream in(ShippedFolder() / (std::string(id) + ".keymap"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a map file read into a map: one argument a map.
void BM_ReadKeyMapText(benchmark::State& state) {
    test::App();
    const std::string text = TextOf(kMaps[static_cast<size_t>(state.range(0))]);
    if (text.empty()) state.SkipWithError("no map file beside the program");
    for (auto _ : state) benchmark::DoNotOptimize(ReadKeyMap(text));
    state.SetLabel(kMaps[static_cast<size_t>(state.range(0))]);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadKeyMapText)->DenseRange(0, 3);

// A map loaded by its id, as the menu and the start do: the folders listed (each map file read
// for its name), then its file read.
void BM_LoadKeyMapById(benchmark::State& state) {
    test::App();
    const KeyMapFolders folders(ShippedFolder(), KeyMapFolders::DefaultOwnFolder());
    for (auto _ : state) {
        const KeyMapLoad load = folders.Load("wicki-hayden");
        if (!load.map) state.SkipWithError(load.why.c_str());
    }
}
BENCHMARK(BM_LoadKeyMapById);

// The Keys menu's choice on the player, back and forth between Wicki-Hayden and mode I: the map
// loaded, the keys held let go, the map put in use, the mode buttons' pictures loaded and the
// key labels told; two switches an iteration.
void BM_SwitchKeyMap(benchmark::State& state) {
    test::MemoryPlayer p("bench-key-map-switch");
    for (auto _ : state) {
        if (p.parts.keyMaps.Choose("wicki-hayden") || p.parts.keyMaps.Choose("mode-i"))
            state.SkipWithError("a map did not load");
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SwitchKeyMap);

// A key pressed and released through the map in use, from the key handler on: the map's
// lookup, the held flag, the indicator and the note engine. The key is the last of its map.
void BM_KeyThroughAMap(benchmark::State& state) {
    test::MemoryPlayer p("bench-key-map-key");
    const char* map = state.range(0) ? "wicki-hayden" : "mode-i";
    const char* key = state.range(0) ? "AE12" : "AD10";
    if (p.parts.keyMaps.Choose(map)) state.SkipWithError("the map did not load");
    const int16_t code = keyboard::KeyCodeOfName(key).value_or(0);
    for (auto _ : state) {
        p.keyboard.Picture1_KeyDown(code);
        p.keyboard.Picture1_KeyUp(code);
        if (p.device->messages.size() > 100000) p.device->messages.clear();
    }
    state.SetLabel(map);
}
BENCHMARK(BM_KeyThroughAMap)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    // The window is never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
