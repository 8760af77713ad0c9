#pragma once
// Playing with expression: the pitch bend as a spring-loaded wheel, the modulation wheel, the
// velocity slider at the fingertips, a sustain pedal that latches, and the keys at a glance.
// Each control is one row of a table (ExpressionKeys), run by default by a key that no layout
// uses; the keyboard hands those keys here before its layout sees them, and a key map can run
// the same rows from other keys. The mouse wheel over the on-screen keyboard bends as the keys
// do, and Ctrl + wheel anywhere on the window moves the modulation.
//
// Everything goes out through the output like the notes, on the chosen channel and into the
// recording. A reset (panic, an output switch, the close) centres the bend and lifts the
// latched pedal; a channel change does too, on the old channel first; the modulation, once
// moved, goes out again after every program change (a new instrument, channel or output starts
// without it).
//
// Each control shows its value on the face for a moment (ValueFlash) and says it to a screen
// reader (the bend only where it arrives: at either end, and back at the centre); the state
// that changes what is heard stays shown (StateBadges). Caps Lock's light shows the latched pedal
// while the window has the keyboard, and gets back what it showed before when the window loses it
// (on X11; a Wayland compositor keeps the light to itself, and toggles it with every press, as the
// latch toggles).

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "player/engine/NoteEngine.h"
#include "player/engine/Output.h"
#include "player/engine/PitchBend.h"
#include "player/engine/PlayerState.h"
#include "player/window/HelpSheet.h"
#include "player/window/StateBadges.h"
#include "player/window/ValueFlash.h"

class QString;

namespace vornic {

class Panel;
class PL;

enum class ExpressionControl : uint8_t {
    BendUp,
    BendDown,
    ModulationUp,
    ModulationDown,
    VelocityDown,
    VelocityUp,
    PedalLatch,
    Help,
    Arpeggiator,
    ArpLatch,
    TapTempo,
};
inline constexpr int kExpressionControls = 11;

// A control and the key that runs it unless a key map says otherwise.
struct ExpressionKey {
    ExpressionControl control;
    int16_t keyCode;
    const char* key;   // the key's name
    const char* what;  // what the control does, in a few words
};
// One row a control, in the order of ExpressionControl.
std::span<const ExpressionKey> ExpressionKeys();

// The controls of the strums, the arpeggiator and the scale that keys of the table run (the
// playing style answers them).
class TimedControls {
  public:
    virtual ~TimedControls() = default;
    virtual void ToggleArpeggiator() = 0;
    virtual void ToggleArpLatch() = 0;
    virtual void TapTempo() = 0;
    // What the state badges say of the arpeggiator ("ARP 120"); empty while it is off.
    virtual QString ArpBadge() const = 0;
};

class Expression : public QObject {
  public:
    struct Parts {
        PlayerState& state;
        PL& pl;
        Output& out;
        NoteEngine& engine;
        Panel& panel;  // the velocity slider, moved as if dragged
        MonotonicClock& clock;
        ReleaseTimer& bendTimer;  // the bend's own: the releases have theirs
    };
    // The help sheet's content for the layout in use, when it opens.
    using HelpContent = std::function<HelpSheetContent()>;

    Expression(Parts parts, HelpContent helpContent);
    ~Expression() override;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // Watches the window for the mouse wheel and for getting and losing the keyboard.
    void Connect();
    // What the keys of the arpeggiator and the tap run.
    void UseTimedControls(TimedControls* timed) { timed_ = timed; }

    // The keys of the table: true when `keyCode` runs a control (the layouts then leave it).
    bool KeyDown(int16_t keyCode);
    bool KeyUp(int16_t keyCode);
    // A control pressed or let go, whatever key runs it. A press of a control that is held
    // already is a repeat of its key: the modulation and the velocity step on, the rest wait
    // for the key to go up.
    void Press(ExpressionControl control);
    void Release(ExpressionControl control);
    // The window lost the keyboard: every held control lets go (the bend springs back). The
    // latch stays.
    void ReleaseHeldKeys();

    // The mouse wheel turned by `eighths` of a degree (120 a notch, positive away from the
    // player) at (x, y) twips on the window: with Ctrl it moves the modulation anywhere, without
    // it bends over the on-screen keyboard. False when it did nothing.
    bool Wheel(int eighths, bool ctrl, float x, float y);

    // After every reset: the bend centred (at once), the latch lifted, Caps Lock's light off.
    void AfterReset();
    // Before the channel changes: the bend centred and the pedal lifted on the old channel.
    void BeforeChannelChange();
    // After a program change: the modulation again, once it has been moved.
    void AfterProgramChange();
    // Caps Lock's light shows the latch again (while the window has the keyboard): after a
    // press of Caps Lock that the window system counted and the latch did not.
    void LightFollowsLatch();
    // The state badges as things are now: call after the channel or the recording changed.
    void ShowState();
    // A note struck from the mouse with a velocity of its own: shown like a velocity step.
    void ShowStruck(int velocity);
    // The user moved the velocity slider (or the release slider): shown as the velocity keys
    // show it, and said once `settled`.
    void ShowSlider(bool velocity, bool settled);

    PitchBend& Bend() { return bend_; }
    int Modulation() const { return modulation_; }
    bool Held(ExpressionControl control) const { return held_[Index(control)]; }
    ValueFlash* Flash() const { return flash_; }
    StateBadges* Badges() const { return badges_; }
    HelpSheet* Sheet() const { return help_; }

    // The steps of the controls: the modulation by 16 and the velocity by 8, on a grid of those
    // steps topped by 127 (so 127 goes down to 112 or 120, not to 111 or 119).
    static constexpr int kModulationStep = 16;
    static constexpr int kVelocityStep = 8;
    // One notch of Ctrl + wheel moves the modulation this far.
    static constexpr int kModulationPerNotch = 8;
    static int Stepped(int value, int step, int direction);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Behaviour;
    static const Behaviour kBehaviours[];
    static constexpr size_t Index(ExpressionControl c) { return static_cast<size_t>(c); }

    void StepModulation(int direction);
    void SetModulation(int value);
    void StepVelocity(int direction);
    void ToggleLatch();
    void OpenHelp();
    void ShowBend(int value);
    void WindowActivated();
    void WindowDeactivated();

    // Where the bend was last said to be.
    enum class BendPlace { Centre, Up, Down, Between };

    Parts p_;
    HelpContent helpContent_;
    PitchBend bend_;
    std::array<bool, kExpressionControls> held_{};
    int modulation_ = 0;
    bool modulationMoved_ = false;
    BendPlace bendSaid_ = BendPlace::Centre;
    int wheelRemainder_ = 0;            // eighths of Ctrl + wheel not yet a step
    bool active_ = false;               // the window has the keyboard
    std::optional<bool> userCapsLock_;  // the light as it was when the window got the keyboard
    bool lightRefused_ = false;
    QPointer<ValueFlash> flash_;
    QPointer<StateBadges> badges_;
    QPointer<HelpSheet> help_;
    TimedControls* timed_ = nullptr;
};

}  // namespace vornic
