/*
 * Works out what an arpeggiator plays and for how long, from plain values and without a timer or
 * output. ArpCycle turns the held notes into one round of the pattern, StepLength gives the plain
 * step time and SwungLength shifts it by the step's index. Only TapTempo keeps state between
 * calls: its recent tap times.
 */
#include "player/engine/Arpeggiator.h"

#include <algorithm>
#include <cmath>

namespace vornic {

ArpSettings ArpSettings::Bounded() const {
    ArpSettings s = *this;
    s.octaves = std::clamp(octaves, 1, kMaxArpOctaves);
    s.rate = std::clamp(rate, 0, static_cast<int>(kArpRates.size()) - 1);
    s.gate = std::clamp(gate, kMinGate, 100);
    s.swing = std::clamp(swing, 0, kMaxSwing);
    s.tempo = std::clamp(tempo, kMinTempo, kMaxTempo);
    // An enum can hold a number past its table's end; it then falls back to the first choice, not
    // the nearest row.
    if (static_cast<size_t>(pattern) >= kArpPatterns.size()) s.pattern = ArpPattern::Up;
    if (static_cast<size_t>(follow) >= kArpFollows.size()) s.follow = ArpFollow::OwnTempo;
    return s;
}

std::vector<ArpNote> ArpCycle(std::span<const ArpNote> held, ArpPattern pattern, int octaves) {
    // The notes held, then the same an octave up, and so on; a note that an octave up brings
    // again is played once.
    std::vector<ArpNote> cycle;
    for (int o = 0; o < std::clamp(octaves, 1, kMaxArpOctaves); ++o)
        for (const ArpNote& n : held) {
            const int note = n.note + 12 * o;
            // Tested as an int, before the narrowing to uint8_t: note 100 over four octaves gives
            // 100, 112 and 124, and 136 is dropped.
            if (note > 127 ||
                std::ranges::any_of(cycle, [&](const ArpNote& c) { return c.note == note; }))
                continue;
            cycle.push_back({static_cast<uint8_t>(note), n.velocity});
        }
    // Leaves before the sort, so E, C held over two octaves stays E, C, E', C'.
    if (pattern == ArpPattern::AsPlayed) return cycle;
    std::ranges::sort(cycle, {}, &ArpNote::note);
    if (pattern == ArpPattern::Down) std::ranges::reverse(cycle);
    // C E G C' G E: the top and the bottom once each.
    if (pattern == ArpPattern::UpDown)
        for (size_t i = cycle.size() >= 2 ? cycle.size() - 2 : 0; i > 0; --i)
            cycle.push_back(cycle[i]);
    return cycle;
}

std::chrono::nanoseconds StepLength(int tempo, int rate) {
    const int ticks = kArpRates[std::clamp(rate, 0, static_cast<int>(kArpRates.size()) - 1)].ticks;
    const double beat = 60e9 / std::clamp(tempo, kMinTempo, kMaxTempo);
    // Tempo 120 makes a beat 500 ms, so rate 3 (6 of 24 ticks) gives 125 ms.
    return std::chrono::nanoseconds(std::llround(beat * ticks / kTicksPerBeat));
}

std::chrono::nanoseconds SwungLength(std::chrono::nanoseconds length, int swing, uint64_t step) {
    // Swing 20 on 125 ms shifts by 25 ms: 150, then 100.
    const auto shift = length * std::clamp(swing, 0, kMaxSwing) / 100;
    return step % 2 == 0 ? length + shift : length - shift;
}

std::optional<int> TapTempo::Tap(std::chrono::nanoseconds now) {
    if (count_ > 0 && now - taps_[count_ - 1] > kPause) count_ = 0;
    if (count_ == static_cast<int>(taps_.size())) {
        std::shift_left(taps_.begin(), taps_.end(), 1);
        --count_;
    }
    taps_[count_++] = now;
    if (count_ < 2) return std::nullopt;
    // The whole span over its gaps: taps at 0, 500 and 1000 ms give 0.5 s, thus 120.
    const double interval =
        std::chrono::duration<double>(taps_[count_ - 1] - taps_[0]).count() / (count_ - 1);
    // Taps at the same instant would divide by zero below.
    if (interval <= 0) return std::nullopt;
    return std::clamp(static_cast<int>(std::lround(60.0 / interval)), kMinTempo, kMaxTempo);
}

}  // namespace vornic
