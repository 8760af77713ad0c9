#pragma once
// The arpeggiator's settings and its patterns, and the strum's ways: what notes the timed
// playing plays and how long a step is, worked out from plain values (TimedPlayer plays them in
// time). No Qt here.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vornic {

// A choice of a setting, by its name in the menu and its word in the settings.
template <class Value>
struct Named {
    Value value;
    std::string_view name;  // as the menu shows it
    std::string_view word;  // as the settings keep it
};

// How a chord's notes start: together (Off), or one after another over the strum's spread.
enum class StrumStyle : uint8_t { Off, Up, Down, Alternating };
inline constexpr std::array<Named<StrumStyle>, 4> kStrumStyles = {{
    {StrumStyle::Off, "Off", "off"},
    {StrumStyle::Up, "Up", "up"},
    {StrumStyle::Down, "Down", "down"},
    {StrumStyle::Alternating, "Alternating", "alternating"},
}};
// The spread between a strum's first and last note, in milliseconds.
inline constexpr int kMinStrumSpread = 5;
inline constexpr int kMaxStrumSpread = 120;
inline constexpr int kDefaultStrumSpread = 30;

enum class ArpPattern : uint8_t { Up, Down, UpDown, Random, AsPlayed };
inline constexpr std::array<Named<ArpPattern>, 5> kArpPatterns = {{
    {ArpPattern::Up, "Up", "up"},
    {ArpPattern::Down, "Down", "down"},
    {ArpPattern::UpDown, "Up-Down", "up-down"},
    {ArpPattern::Random, "Random", "random"},
    {ArpPattern::AsPlayed, "As Played", "as-played"},
}};

// The step of the arpeggiator as a part of a beat (a quarter note), counted in MIDI clock ticks:
// 24 of them to a beat.
struct ArpRate {
    std::string_view name;
    std::string_view word;
    int ticks;
};
inline constexpr int kTicksPerBeat = 24;
inline constexpr std::array<ArpRate, 6> kArpRates = {{
    {"1/4", "1/4", 24},
    {"1/8", "1/8", 12},
    {"1/8 Triplet", "1/8T", 8},
    {"1/16", "1/16", 6},
    {"1/16 Triplet", "1/16T", 4},
    {"1/32", "1/32", 3},
}};

// What sets the arpeggiator's time: its own tempo, or, while they run, the transport of the
// JACK server or the MIDI clock of the MIDI input (it falls back to its own when they stop).
enum class ArpFollow : uint8_t { OwnTempo, JackTransport, MidiClock };
inline constexpr std::array<Named<ArpFollow>, 3> kArpFollows = {{
    {ArpFollow::OwnTempo, "Own Tempo", "own"},
    {ArpFollow::JackTransport, "JACK Transport", "jack"},
    {ArpFollow::MidiClock, "MIDI Clock", "midi-clock"},
}};

inline constexpr int kMinTempo = 30;
inline constexpr int kMaxTempo = 300;
inline constexpr int kMaxArpOctaves = 4;
inline constexpr int kMinGate = 10;
inline constexpr int kMaxSwing = 75;

struct ArpSettings {
    bool on = false;
    ArpPattern pattern = ArpPattern::Up;
    int octaves = 1;  // 1-4
    int rate = 3;     // a row of kArpRates: 1/16
    int gate = 50;    // percent of a step, 10-100
    int swing = 0;    // percent of a step the off-beats come later, 0-75
    bool latch = false;
    int tempo = 120;  // beats a minute, 30-300
    ArpFollow follow = ArpFollow::OwnTempo;

    // Each value brought into its range.
    ArpSettings Bounded() const;
    bool operator==(const ArpSettings&) const = default;
};

// One note the arpeggiator may play, with the velocity it was struck with.
struct ArpNote {
    uint8_t note;
    uint8_t velocity;
    bool operator==(const ArpNote&) const = default;
};

// One cycle of the pattern over `held` (the notes in the order they were played, each pitch
// once) and the same notes an octave up, and so on over the octaves asked for, each note once;
// notes above 127 are left out. Up-down turns at the top and at the bottom without playing them
// twice. Random has no order of its own: it is the notes upwards, to draw from.
std::vector<ArpNote> ArpCycle(std::span<const ArpNote> held, ArpPattern pattern, int octaves);

// A step's length on its own tempo, before swing.
std::chrono::nanoseconds StepLength(int tempo, int rate);
// The step with index `step` (from 0) and swing: the even steps are longer by the swing, the odd
// ones (the off-beats) shorter by as much, so each pair keeps its two steps' time.
std::chrono::nanoseconds SwungLength(std::chrono::nanoseconds length, int swing, uint64_t step);

// The tempo of the last four taps (three intervals, or fewer after a fresh start). A tap more
// than two seconds after the one before starts over.
class TapTempo {
  public:
    // The tempo once two taps give one (within 30-300 BPM, rounded), else nothing.
    std::optional<int> Tap(std::chrono::nanoseconds now);

    static constexpr std::chrono::seconds kPause{2};

  private:
    std::array<std::chrono::nanoseconds, 4> taps_{};
    int count_ = 0;
};

}  // namespace vornic
