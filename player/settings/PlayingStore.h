#pragma once
// How the keys play, kept beside the player's other choices under
// HKLM\Software\Brennow Software\Vornic\Options: the strum (`Strum`: off, up, down or
// alternating; `StrumSpread`: 5-120 ms), the arpeggiator (`Arpeggiator` 1 or 0, `ArpPattern`
// up, down, up-down, random or as-played, `ArpRate` 1/4, 1/8, 1/8T, 1/16, 1/16T or 1/32,
// `ArpOctaves` 1-4, `ArpGate` 10-100 %, `ArpSwing` 0-75 %, `ArpLatch` 1 or 0, `Tempo` 30-300 BPM,
// `ArpFollow` own, jack or midi-clock) and the key and scale (`Key` C, C#, D … B; `Scale` off,
// major, natural-minor, harmonic-minor, melodic-minor, dorian, phrygian, lydian, mixolydian,
// major-pentatonic, minor-pentatonic, blues or whole-tone).

#include <string_view>

#include "platform/registry/Registry.h"
#include "player/engine/Arpeggiator.h"
#include "player/engine/Scales.h"

namespace vornic {

struct PlayingOptions {
    StrumStyle strum = StrumStyle::Off;
    int strumSpread = kDefaultStrumSpread;
    ArpSettings arp;
    MusicalKey key;
    bool operator==(const PlayingOptions&) const = default;
};

class PlayingStore {
  public:
    static constexpr std::string_view kStrumValue = "Strum";
    static constexpr std::string_view kStrumSpreadValue = "StrumSpread";
    static constexpr std::string_view kArpValue = "Arpeggiator";
    static constexpr std::string_view kPatternValue = "ArpPattern";
    static constexpr std::string_view kRateValue = "ArpRate";
    static constexpr std::string_view kOctavesValue = "ArpOctaves";
    static constexpr std::string_view kGateValue = "ArpGate";
    static constexpr std::string_view kSwingValue = "ArpSwing";
    static constexpr std::string_view kLatchValue = "ArpLatch";
    static constexpr std::string_view kTempoValue = "Tempo";
    static constexpr std::string_view kFollowValue = "ArpFollow";
    static constexpr std::string_view kKeyValue = "Key";
    static constexpr std::string_view kScaleValue = "Scale";

    explicit PlayingStore(registry::Registry& reg) : reg_(reg) {}

    // A value that is missing or unusable (a word it does not know, in any case; a number that
    // does not read) keeps its default: no strum, the arpeggiator off at 120 BPM in 1/16 up over
    // one octave, gate 50 %, no swing, no latch, its own tempo, no scale in C. A number beyond
    // its range is taken as the nearest end of it.
    PlayingOptions Read() const;
    void Write(const PlayingOptions& options);

  private:
    registry::Registry& reg_;
};

}  // namespace vornic
