#pragma once
// The pitch bend as a spring-loaded wheel. Keys push it up or down while they are held, the
// mouse wheel turns it notch by notch, and once nothing holds it any more it springs back to
// the centre. It glides rather than jumps: from the centre to a full bend in kGlide, and as fast
// back. What goes out is thinned to what a listener hears, no two messages closer than kSpacing,
// and a bend that comes back always ends with the centre itself (8192), never next to it.
//
// Like the note engine it takes its clock and its timer as parameters: the program's are the
// steady clock and a precise timer of the window system, tests move time by hand.

#include <chrono>
#include <functional>
#include <optional>

#include "player/engine/NoteEngine.h"
#include "player/engine/Output.h"

namespace vornic {

class PitchBend {
  public:
    // From the centre to either end.
    static constexpr std::chrono::milliseconds kGlide{100};
    // No two bend messages closer than this.
    static constexpr std::chrono::milliseconds kSpacing{5};
    // The wheel counts as let go this long after its last turn.
    static constexpr std::chrono::milliseconds kWheelRest{150};
    // One notch of a mouse wheel (120 eighths of a degree): a quarter of a full bend.
    static constexpr int kNotch = 2048;

    PitchBend(Output& out, MonotonicClock& clock, ReleaseTimer& timer);
    PitchBend(const PitchBend&) = delete;
    PitchBend& operator=(const PitchBend&) = delete;

    // A key holds the bend up (direction +1) or down (-1) while `held`; up and down together
    // cancel out.
    void Push(int direction, bool held);
    // The mouse wheel turned by `eighths` of a degree, positive away from the player (up).
    void Turn(int eighths);
    // Back to the centre at once: the centre goes out now if the bend is off it, and the keys
    // and the wheel that held it are let go of. For a reset, the close, or a change of output
    // or channel, where nothing may be left bent.
    void ToCentre();

    // The value last sent, 0-16383; the centre before any.
    int Sent() const { return sent_; }
    // Where the bend is heading now.
    int Target() const;
    // Nothing moves and nothing waits to go out.
    bool AtRest() const;

    // Called after each bend message, with its value.
    void WhenSent(std::function<void(int value)> listener) { sentListener_ = std::move(listener); }

  private:
    using Time = std::chrono::nanoseconds;
    // Moves the position on to `now` at the glide's speed, towards the target as it was.
    void Advance(Time now);
    // Sends what is due, and asks to be woken for what comes next.
    void Step(Time now);
    void Send(int value, Time now);

    Output& out_;
    MonotonicClock& clock_;
    ReleaseTimer& timer_;
    bool up_ = false;
    bool down_ = false;
    int wheel_ = 0;  // offset from the centre the wheel holds
    Time lastTurn_{};
    double position_;
    Time movedAt_{};  // when the position was last brought up to date
    int sent_;
    std::optional<Time> sentAt_;
    std::function<void(int)> sentListener_;
};

}  // namespace vornic
