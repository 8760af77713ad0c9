/*
 * Plays notes at set times: the later notes of strummed chords, and the steps of an arpeggio over
 * the held notes. Strum, and Hold when no arpeggio runs, sound a first note at once and leave the
 * rest to RunDue, which plays what is due and returns the time of what comes next. Calls that may
 * bring that time forward finish with the wake callback. One mutex guards the shared state, and
 * notes go out under it, so they leave in the order the state changed.
 */
#include "player/engine/TimedPlayer.h"

#include <algorithm>

namespace vornic {

using std::chrono::nanoseconds;

TimedPlayer::TimedPlayer(Output& out, MonotonicClock& clock) : out_(out), clock_(clock) {}

void TimedPlayer::SetWake(Wake wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void TimedPlayer::SeedRandom(uint32_t seed) {
    std::lock_guard lock(mutex_);
    random_.seed(seed);
}

void TimedPlayer::Woken() {
    Wake wake;
    {
        std::lock_guard lock(mutex_);
        wake = wake_;
    }
    // Called from a copy with the lock released, so the callback can itself call methods that
    // lock, such as NextDue.
    if (wake) wake();
}

void TimedPlayer::Strum(Holder holder, std::span<const uint8_t> notes, uint8_t velocity,
                        nanoseconds spacing) {
    if (notes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        const nanoseconds now = clock_.Now();
        out_.NoteOn(holder, notes[0], velocity);
        for (size_t i = 1; i < notes.size(); ++i) {
            // Each time is counted from the one clock reading, so errors do not add up: at a
            // spacing of 20 ms the second and third notes fall due 20 and 40 ms after the first.
            const StrumNote n{now + spacing * static_cast<int64_t>(i), holder, notes[i], velocity};
            // After everything due no later: notes due together keep their order.
            const auto at = std::ranges::upper_bound(strums_, n.due, {}, &StrumNote::due);
            strums_.insert(at, n);
        }
    }
    Woken();
}

// Gives back the notes that were still waiting, for which no note-on went out from the queue. The
// strum's first note was sent at once and is not among them.
std::vector<uint8_t> TimedPlayer::StopStrums(Holder holder) {
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> dropped;
    std::erase_if(strums_, [&](const StrumNote& n) {
        if (n.holder != holder) return false;
        dropped.push_back(n.note);
        return true;
    });
    return dropped;
}

ArpSettings TimedPlayer::Arp() const {
    std::lock_guard lock(mutex_);
    return arp_;
}

bool TimedPlayer::ArpOn() const {
    std::lock_guard lock(mutex_);
    return arp_.on;
}

void TimedPlayer::SetArp(const ArpSettings& settings) {
    {
        std::lock_guard lock(mutex_);
        const ArpSettings was = arp_;
        arp_ = settings.Bounded();
        if (was.on && !arp_.on) StopArpLocked();
        if (was.latch && !arp_.latch) {
            // Without the latch only keys still down count, so the notes it kept for released keys
            // go.
            std::erase_if(held_, [](const HeldNote& n) { return !n.down; });
            if (held_.empty()) running_ = false;
        }
    }
    Woken();
}

void TimedPlayer::Hold(Holder holder, std::span<const uint8_t> notes, uint8_t velocity) {
    {
        std::lock_guard lock(mutex_);
        if (!arp_.on || notes.empty()) return;
        // With no key of the pattern down, what the latch kept makes way for the new set, which
        // starts from its beginning.
        if (std::ranges::none_of(held_, &HeldNote::down)) {
            // Only the place in the pattern goes back. An arpeggio already running keeps step_ and
            // nextStep_, so the new set comes in on the beat with the swing unbroken.
            held_.clear();
            place_ = 0;
        }
        for (uint8_t note : notes) held_.push_back({holder, {note, velocity}, true});
        if (!running_) {
            running_ = true;
            step_ = 0;
            place_ = 0;
            last_.reset();
            nextStep_ = clock_.Now();
            PlayStep(nextStep_);
        }
    }
    Woken();
}

void TimedPlayer::LetGo(Holder holder) {
    std::lock_guard lock(mutex_);
    if (arp_.latch) {
        for (HeldNote& n : held_)
            if (n.holder == holder) n.down = false;
        return;
    }
    std::erase_if(held_, [holder](const HeldNote& n) { return n.holder == holder; });
    // This stops further steps only. A note still sounding keeps its off time, and RunDue ends it
    // then.
    if (held_.empty()) running_ = false;
}

std::vector<ArpNote> TimedPlayer::ArpHeld() const {
    std::lock_guard lock(mutex_);
    return HeldNotesLocked();
}

bool TimedPlayer::ArpPlaying() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<uint8_t> TimedPlayer::ArpSounding() const {
    std::lock_guard lock(mutex_);
    if (!sounding_) return std::nullopt;
    return sounding_->note;
}

// A note held by two keys counts once, with the velocity of the earlier press: 60 at velocity 100,
// then 60 at 40, gives 60 at 100.
std::vector<ArpNote> TimedPlayer::HeldNotesLocked() const {
    std::vector<ArpNote> notes;
    for (const HeldNote& n : held_)
        if (std::ranges::none_of(notes, [&](const ArpNote& a) { return a.note == n.note.note; }))
            notes.push_back(n.note);
    return notes;
}

// The arpeggio's note is ended here; the strum notes returned had not started yet.
std::vector<std::pair<TimedPlayer::Holder, uint8_t>> TimedPlayer::StopAll() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<Holder, uint8_t>> dropped;
    for (const StrumNote& n : strums_) dropped.emplace_back(n.holder, n.note);
    strums_.clear();
    StopArpLocked();
    return dropped;
}

void TimedPlayer::StopArpLocked() {
    EndSounding();
    held_.clear();
    running_ = false;
}

void TimedPlayer::EndSounding() {
    if (!sounding_) return;
    const uint8_t note = sounding_->note;
    sounding_.reset();
    out_.NoteOff(kArpHolder, note);
}

void TimedPlayer::PlayStep(nanoseconds now) {
    const std::vector<ArpNote> held = HeldNotesLocked();
    const std::vector<ArpNote> cycle = ArpCycle(held, arp_.pattern, arp_.octaves);
    if (cycle.empty()) {
        running_ = false;
        return;
    }
    const nanoseconds length = StepLength(arp_.tempo, arp_.rate);
    // A runner held up past whole steps takes up the grid where it stands now: the steps it
    // missed are not played in a rush.
    while (nextStep_ + SwungLength(length, arp_.swing, step_) <= now) {
        // With even steps of 100 ms, a step due at 1000 and a clock at 1250, this moves on to
        // 1200: two places are skipped, and the step after this one is due at 1300.
        nextStep_ += SwungLength(length, arp_.swing, step_);
        ++step_;
        ++place_;
    }
    EndSounding();
    ArpNote next;
    if (arp_.pattern == ArpPattern::Random) {
        // Never the same note twice in a row while there are others to draw.
        std::uniform_int_distribution<size_t> draw(0, cycle.size() - 1);
        // The size check lets a lone note repeat; without it the redraw would never end.
        do next = cycle[draw(random_)];
        while (cycle.size() > 1 && last_ == next.note);
    } else {
        next = cycle[place_ % cycle.size()];
        ++place_;
    }
    const nanoseconds thisLength = SwungLength(length, arp_.swing, step_);
    out_.NoteOn(kArpHolder, next.note, next.velocity);
    last_ = next.note;
    // Both times count from the grid, not from the clock, so a late wake does not delay later
    // steps. A step of 125 ms with a gate of 80 ends its note 100 ms after the step's start.
    sounding_ = Sounding{next.note, nextStep_ + thisLength * arp_.gate / 100};
    nextStep_ += thisLength;
    ++step_;
}

std::optional<nanoseconds> TimedPlayer::NextDueLocked() const {
    std::optional<nanoseconds> next;
    auto consider = [&next](nanoseconds t) {
        if (!next || t < *next) next = t;
    };
    // The queue is sorted by due time, so its front is the earliest.
    if (!strums_.empty()) consider(strums_.front().due);
    if (sounding_) consider(sounding_->off);
    if (running_) consider(nextStep_);
    return next;
}

std::optional<nanoseconds> TimedPlayer::NextDue() const {
    std::lock_guard lock(mutex_);
    return NextDueLocked();
}

std::optional<nanoseconds> TimedPlayer::RunDue() {
    std::lock_guard lock(mutex_);
    const nanoseconds now = clock_.Now();
    for (;;) {
        const auto next = NextDueLocked();
        // The clock is read once, before the loop, and whatever is handled leaves the queue or
        // moves past that reading, so the loop ends. PlayStep leaves nextStep_ later than now, so
        // one call plays at most one step.
        if (!next || *next > now) return next;
        // At one time: the arpeggiator's note ends, then a strum's note starts, then a step.
        if (sounding_ && sounding_->off == *next) {
            EndSounding();
        } else if (!strums_.empty() && strums_.front().due == *next) {
            // A copy, because the erase below would leave a reference dangling.
            const StrumNote n = strums_.front();
            strums_.erase(strums_.begin());
            out_.NoteOn(n.holder, n.note, n.velocity);
        } else {
            PlayStep(now);
        }
    }
}

}  // namespace vornic
