#include "player/engine/PitchBend.h"

#include <algorithm>
#include <cmath>

#include "player/engine/MidiMessages.h"

namespace vornic {

namespace {

// Units of bend per nanosecond: the centre to the top in kGlide.
constexpr double kSpeed =
    double(kPitchBendTop - kPitchBendCentre + 1) /
    double(std::chrono::duration_cast<std::chrono::nanoseconds>(PitchBend::kGlide).count());

}  // namespace

PitchBend::PitchBend(Output& out, MonotonicClock& clock, ReleaseTimer& timer)
    : out_(out),
      clock_(clock),
      timer_(timer),
      position_(kPitchBendCentre),
      sent_(kPitchBendCentre) {}

int PitchBend::Target() const {
    // The keys push to either end (up and down together hold the centre); the wheel adds on.
    const int keys = up_ == down_ ? kPitchBendCentre : up_ ? kPitchBendTop : 0;
    return std::clamp(keys + wheel_, 0, kPitchBendTop);
}

bool PitchBend::AtRest() const {
    return position_ == Target() && sent_ == Target() && wheel_ == 0;
}

void PitchBend::Push(int direction, bool held) {
    const Time now = clock_.Now();
    Advance(now);
    (direction > 0 ? up_ : down_) = held;
    Step(now);
}

void PitchBend::Turn(int eighths) {
    const Time now = clock_.Now();
    Advance(now);
    // Turning back answers at once: the wheel holds no more than a full bend either way.
    const long long by = static_cast<long long>(eighths) * kNotch / 120;
    wheel_ =
        static_cast<int>(std::clamp<long long>(wheel_ + by, -kPitchBendCentre, kPitchBendCentre));
    lastTurn_ = now;
    Step(now);
}

void PitchBend::ToCentre() {
    const Time now = clock_.Now();
    up_ = down_ = false;
    wheel_ = 0;
    position_ = kPitchBendCentre;
    movedAt_ = now;
    // At once, spacing or not: nothing may stay bent past a reset or the close.
    if (sent_ != kPitchBendCentre) Send(kPitchBendCentre, now);
    // A wish of the timer that is still open finds nothing to do.
}

void PitchBend::Advance(Time now) {
    const double target = Target();
    if (position_ != target) {
        const double step = kSpeed * double((now - movedAt_).count());
        position_ = position_ < target ? std::min(target, position_ + step)
                                       : std::max(target, position_ - step);
    }
    movedAt_ = now;
}

void PitchBend::Step(Time now) {
    // The wheel stopped turning: it lets go, and the bend springs back.
    if (wheel_ != 0 && now - lastTurn_ >= kWheelRest) {
        Advance(now);
        wheel_ = 0;
    }
    Advance(now);
    const int value = static_cast<int>(std::lround(position_));
    const bool spaced = !sentAt_ || now - *sentAt_ >= kSpacing;
    if (value != sent_ && spaced) Send(value, now);

    std::optional<Time> wake;
    if (position_ != Target() || value != sent_) {
        // The next message one spacing after this one; while the bend has yet to move away
        // from what went out, one spacing from now.
        Time next = sentAt_ ? *sentAt_ + kSpacing : now;
        if (next <= now) next = now + kSpacing;
        wake = next;
    }
    if (wheel_ != 0) {
        const Time rest = lastTurn_ + kWheelRest;
        wake = wake ? std::min(*wake, rest) : rest;
    }
    if (wake) timer_.WakeAt(*wake, [this] { Step(clock_.Now()); });
}

void PitchBend::Send(int value, Time now) {
    out_.Send(PitchBendMessage(value));
    sent_ = value;
    sentAt_ = now;
    if (sentListener_) sentListener_(value);
}

}  // namespace vornic
