/*
 * Checks PlayingStore from both sides. The first test sends options through Write and Read and
 * expects them back unchanged. The second puts texts straight into the registry, including ones
 * that Write would not produce, and checks what Read makes of them. Both work on a registry in a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "player/settings/PlayingStore.h"
#include "player/settings/RG.h"
#include "tests/support/TempDir.h"

namespace vornic {
namespace {

using registry::HKEY_LOCAL_MACHINE;

// One store serves the whole test: each Write replaces the values of the one before, so the loops
// also show that an old choice does not linger.
TEST(PlayingStore, WhatIsWrittenReadsBack) {
    test::TempDir dir{"playing-store"};
    registry::Registry reg(dir / "registry.db");
    PlayingStore store(reg);
    PlayingOptions o;
    o.strum = StrumStyle::Alternating;
    o.strumSpread = 85;
    // The numbers lie within their ranges, because one outside would come back limited and the
    // comparison would fail. Rate 3 is also the default, so it is the loop over kArpRates that
    // proves a rate is read.
    o.arp = {true, ArpPattern::AsPlayed, 3, 4, 35, 60, true, 133, ArpFollow::MidiClock};
    o.key = {10, *ScaleOfWord("melodic-minor")};
    store.Write(o);
    EXPECT_EQ(store.Read(), o);
    // Each choice of each table reads back as itself.
    for (const auto& s : kStrumStyles) {
        o.strum = s.value;
        store.Write(o);
        EXPECT_EQ(store.Read().strum, s.value) << s.word;
    }
    for (const auto& p : kArpPatterns) {
        o.arp.pattern = p.value;
        store.Write(o);
        EXPECT_EQ(store.Read().arp.pattern, p.value) << p.word;
    }
    for (int rate = 0; rate < static_cast<int>(kArpRates.size()); ++rate) {
        o.arp.rate = rate;
        store.Write(o);
        EXPECT_EQ(store.Read().arp.rate, rate) << kArpRates[rate].word;
    }
    // Covers the twelve keys by number, so each must have a word that Read finds again after
    // raising its first letter.
    for (int key = 0; key < 12; ++key) {
        o.key.key = key;
        store.Write(o);
        EXPECT_EQ(store.Read().key.key, key);
    }
    for (int scale = 0; scale < static_cast<int>(kScales.size()); ++scale) {
        o.key.scale = scale;
        store.Write(o);
        EXPECT_EQ(store.Read().key.scale, scale) << kScales[scale].word;
    }
}

// Each case names the stored values and a condition on the result. The condition looks only at the
// fields the case is about, except for the empty store, which must equal a default PlayingOptions
// in full.
TEST(PlayingStore, StoredValuesAsThePlayerTakesThem) {
    const struct {
        const char* what;
        std::map<std::string, std::string> stored;
        std::function<bool(const PlayingOptions&)> holds;
    } cases[] = {
        {"nothing stored: the defaults",
         {},
         [](const PlayingOptions& o) { return o == PlayingOptions{}; }},
        {"words in any case",
         {{"Strum", "DOWN"}, {"ArpPattern", "Up-Down"}, {"Scale", "Dorian"}},
         [](const PlayingOptions& o) {
             // The scale is looked up by its word, so the case holds if the rows of kScales are
             // reordered. The rates below are compared with fixed places, 2 and 3, and would need
             // changing if kArpRates were.
             return o.strum == StrumStyle::Down && o.arp.pattern == ArpPattern::UpDown &&
                    o.key.scale == *ScaleOfWord("dorian");
         }},
        {"an unknown word keeps the default",
         {{"Strum", "sideways"}, {"ArpRate", "1/3"}},
         [](const PlayingOptions& o) { return o.strum == StrumStyle::Off && o.arp.rate == 3; }},
        {"numbers beyond their range are the nearest end",
         {{"Tempo", "500"},
          {"ArpGate", "0"},
          {"ArpSwing", "90"},
          {"ArpOctaves", "9"},
          {"StrumSpread", "1"}},
         [](const PlayingOptions& o) {
             // Three values are too high and two too low: 500 comes back as 300, 90 as 75 and 9 as
             // 4, while gate 0 is raised to 10 and spread 1 to 5.
             return o.arp.tempo == 300 && o.arp.gate == 10 && o.arp.swing == 75 &&
                    o.arp.octaves == 4 && o.strumSpread == 5;
         }},
        {"a number that does not read keeps the default",
         {{"Tempo", "fast"}},
         [](const PlayingOptions& o) { return o.arp.tempo == 120; }},
        {"the key by its sharp, small or capital",
         {{"Key", "f#"}},
         [](const PlayingOptions& o) { return o.key.key == 6; }},
        {"a key of no name keeps C",
         {{"Key", "H"}},
         [](const PlayingOptions& o) { return o.key.key == 0; }},
        {"the rate's triplet",
         {{"ArpRate", "1/8t"}},
         [](const PlayingOptions& o) { return o.arp.rate == 2; }},
        {"on and off as numbers",
         {{"Arpeggiator", "1"}, {"ArpLatch", "0"}},
         [](const PlayingOptions& o) { return o.arp.on && !o.arp.latch; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh registry for each case, since a value left by an earlier one would stand in for
        // a default.
        test::TempDir dir{"playing-store"};
        registry::Registry reg(dir / "registry.db");
        for (const auto& [name, text] : c.stored)
            WriteRegString(reg, HKEY_LOCAL_MACHINE, kOptionsKey, name, text);
        EXPECT_TRUE(c.holds(PlayingStore(reg).Read()));
    }
}

}  // namespace
}  // namespace vornic
