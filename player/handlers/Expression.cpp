/*
 * Turns key presses, releases and wheel turns into bend, modulation, velocity, pedal, help and
 * arpeggiator actions. A key code is looked up in kKeys; Press or Release then runs the row of
 * kBehaviours at the control's index, with held_ telling a first press from a repeat. Actions
 * change the output, engine or panel first, then show and announce the resulting value. Bend
 * values come back through a callback from bend_, so keys, wheel and resets share one display
 * path. Once Connect has run, the window's activation events decide when the Caps Lock light
 * follows the latch.
 */
#include "player/handlers/Expression.h"

#include <QEvent>
#include <QString>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"
#include "platform/keyboard/CapsLock.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/logging/Log.h"
#include "player/engine/Hands.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/Panel.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"
#include "player/window/StateBadges.h"
#include "player/window/ValueFlash.h"

namespace vornic {

namespace {

namespace vk = keyboard::vk;
using C = ExpressionControl;

// clang-format off
constexpr ExpressionKey kKeys[] = {
    {C::BendUp,         vk::kHome,     "Home",      "pitch bend up"},
    {C::BendDown,       vk::kEnd,      "End",       "pitch bend down"},
    {C::ModulationUp,   vk::kInsert,   "Insert",    "modulation up"},
    {C::ModulationDown, vk::kDelete,   "Delete",    "modulation down"},
    {C::VelocityDown,   vk::kF1 + 10,  "F11",       "velocity down"},
    {C::VelocityUp,     vk::kF1 + 11,  "F12",       "velocity up"},
    {C::PedalLatch,     vk::kCapsLock, "Caps Lock", "sustain pedal latch"},
    {C::Help,           vk::kF1,       "F1",        "these keys"},
    {C::Arpeggiator,    vk::kTab,      "Tab",       "arpeggiator on / off"},
    {C::ArpLatch,       vk::kBackspace, "Backspace", "arpeggiator latch"},
    {C::TapTempo,       vk::kReturn,   "Enter",     "tap tempo"},
};
// clang-format on

constexpr bool KeysInOrder() {
    for (size_t i = 0; i < std::size(kKeys); ++i)
        if (static_cast<size_t>(kKeys[i].control) != i) return false;
    // The loop alone would pass a table whose last row is missing; the count catches that.
    return std::size(kKeys) == kExpressionControls;
}
static_assert(KeysInOrder(), "one row per control, in the order of ExpressionControl");

// Null for a key outside the table, which makes KeyDown and KeyUp return false and leaves the key
// to the layout.
const ExpressionKey* RowOfKey(int16_t keyCode) {
    for (const ExpressionKey& row : kKeys)
        if (row.keyCode == keyCode) return &row;
    return nullptr;
}

// Semitones of a bend value: two either way at the ends.
double Semitones(int value) {
    // Each side of the centre is scaled by its own width, so the top value gives exactly +2 and 0
    // gives exactly -2 even if the two widths differ. The centre gives 0.
    const int off = value - kPitchBendCentre;
    return 2.0 * off / (off > 0 ? kPitchBendTop - kPitchBendCentre : kPitchBendCentre);
}

}  // namespace

std::span<const ExpressionKey> ExpressionKeys() {
    return kKeys;
}

// What a control does when pressed and when let go; a control that does not repeat ignores
// the presses of its key while it is held.
struct Expression::Behaviour {
    ExpressionControl control;
    bool repeats;
    // Plain function pointers, so the table's lambdas capture nothing and get the object as an
    // argument. Since the struct is nested in Expression, they can still reach its private
    // members.
    void (*press)(Expression&);
    // Null where letting go has no effect of its own; Release checks for that.
    void (*release)(Expression&);
};

// clang-format off
const Expression::Behaviour Expression::kBehaviours[] = {
    {C::BendUp,         false, [](Expression& e) { e.bend_.Push(+1, true); },
                               [](Expression& e) { e.bend_.Push(+1, false); }},
    {C::BendDown,       false, [](Expression& e) { e.bend_.Push(-1, true); },
                               [](Expression& e) { e.bend_.Push(-1, false); }},
    {C::ModulationUp,   true,  [](Expression& e) { e.StepModulation(+1); }, nullptr},
    {C::ModulationDown, true,  [](Expression& e) { e.StepModulation(-1); }, nullptr},
    {C::VelocityDown,   true,  [](Expression& e) { e.StepVelocity(-1); }, nullptr},
    {C::VelocityUp,     true,  [](Expression& e) { e.StepVelocity(+1); }, nullptr},
    {C::PedalLatch,     false, [](Expression& e) { e.ToggleLatch(); }, nullptr},
    {C::Help,           false, [](Expression& e) { e.OpenHelp(); }, nullptr},
    {C::Arpeggiator,    false, [](Expression& e) { if (e.timed_) e.timed_->ToggleArpeggiator(); },
                               nullptr},
    {C::ArpLatch,       false, [](Expression& e) { if (e.timed_) e.timed_->ToggleArpLatch(); },
                               nullptr},
    {C::TapTempo,       false, [](Expression& e) { if (e.timed_) e.timed_->TapTempo(); }, nullptr},
};
// clang-format on

Expression::Expression(Parts parts, HelpContent helpContent)
    : p_(parts),
      helpContent_(std::move(helpContent)),
      bend_(parts.out, parts.clock, parts.bendTimer),
      flash_(new ValueFlash(&parts.pl)),
      badges_(new StateBadges(&parts.pl)),
      help_(new HelpSheet(&parts.pl)) {
    // Press and Release index kBehaviours by control without searching. The row count is checked
    // when compiling, the order only at run time and only where Q_ASSERT is enabled.
    static_assert(std::size(kBehaviours) == kExpressionControls);
    for (size_t i = 0; i < std::size(kBehaviours); ++i)
        Q_ASSERT(Index(kBehaviours[i].control) == i);
    bend_.WhenSent([this](int value) { ShowBend(value); });
    // Layers drawn over the face: screen readers pass over them, as over the key labels (what
    // they show is announced; the badges, which stay, they read).
    for (QWidget* layer : {static_cast<QWidget*>(flash_), static_cast<QWidget*>(help_)})
        forms::SetDecorative(*layer);
}

Expression::~Expression() {
    // The views are the window's children, and the window outlives this part: they go now.
    delete help_;
    // The views are held in QPointers, which turn null when Qt destroys the widget, so none can be
    // deleted twice.
    delete badges_;
    delete flash_;
}

void Expression::Connect() {
    // Until this runs, active_ stays false and LightFollowsLatch leaves Caps Lock alone.
    p_.pl.installEventFilter(this);
}

bool Expression::KeyDown(int16_t keyCode) {
    const ExpressionKey* row = RowOfKey(keyCode);
    if (!row) return false;
    // The key counts as taken even when Press ignores it as a repeat, so auto-repeat of a held key
    // does not leak through to the layout.
    Press(row->control);
    return true;
}

bool Expression::KeyUp(int16_t keyCode) {
    const ExpressionKey* row = RowOfKey(keyCode);
    if (!row) return false;
    Release(row->control);
    return true;
}

void Expression::Press(ExpressionControl control) {
    const Behaviour& behaviour = kBehaviours[Index(control)];
    // Read before the flag is set, as it tells a first press from a repeat. Holding F12 steps the
    // velocity with each repeat; holding Home pushes the bend once and then waits for the release.
    const bool repeat = held_[Index(control)];
    held_[Index(control)] = true;
    if (!repeat || behaviour.repeats) behaviour.press(*this);
}

void Expression::Release(ExpressionControl control) {
    // A release never seen pressed (the key went down before the window had the keyboard)
    // still lets go: a bend key's spring must never stick.
    held_[Index(control)] = false;
    if (const auto release = kBehaviours[Index(control)].release) release(*this);
}

void Expression::ReleaseHeldKeys() {
    // For controls without a release action this only clears the flag. That still matters: a latch
    // key whose release was missed would otherwise have its next press dropped as a repeat.
    for (size_t i = 0; i < held_.size(); ++i)
        if (held_[i]) Release(static_cast<ExpressionControl>(i));
}

bool Expression::Wheel(int eighths, bool ctrl, float x, float y) {
    // A purely horizontal scroll arrives here as 0 and is left to others.
    if (eighths == 0) return false;
    if (ctrl) {
        // Fine wheels send less than a notch at a time, so the product is collected until it makes
        // whole steps. A full notch gives 120 * 8 / 120 = 8 steps. Two turns of 10 give 80 (no
        // step), then 160: one step, 40 kept. Division truncates toward zero and the remainder
        // keeps its sign, so turning back works the same way.
        wheelRemainder_ += eighths * kModulationPerNotch;
        const int steps = wheelRemainder_ / 120;
        wheelRemainder_ %= 120;
        if (steps != 0) SetModulation(std::clamp(modulation_ + steps, 0, 127));
        // Handled even when no whole step came out, so the window does not also pass on the
        // partial turn.
        return true;
    }
    if (resources::KeyAt(x, y) < 0) return false;
    bend_.Turn(eighths);
    return true;
}

// Moves to the next grid point rather than by a fixed amount, so a value off the grid lands on it.
// With step 16, 20 goes up to 32 and down to 16; 112 goes up to 128, cut to 127. Going down, 0
// stays 0. The step must be above zero, as it divides.
int Expression::Stepped(int value, int step, int direction) {
    if (direction > 0) return std::min(127, (std::max(value, 0) / step + 1) * step);
    if (value > 127 / step * step) return 127 / step * step;
    return std::max(0, (value - 1) / step * step);
}

void Expression::StepModulation(int direction) {
    SetModulation(Stepped(modulation_, kModulationStep, direction));
}

// Callers keep the value within 0 to 127: the keys through Stepped, the wheel through its clamp.
// The first call sends even an unchanged 0, and from then on AfterProgramChange repeats the value.
void Expression::SetModulation(int value) {
    // At either end a press still shows where the wheel is, and sends nothing.
    if (value != modulation_ || !modulationMoved_) {
        modulation_ = value;
        modulationMoved_ = true;
        p_.out.Send(ModulationMessage(static_cast<uint8_t>(value)));
    }
    if (flash_)
        flash_->Flash(QStringLiteral("Modulation"), QString::number(modulation_),
                      ValueFlash::Bar{modulation_ / 127.0, false});
    forms::Announce(&p_.pl, QStringLiteral("Modulation %1").arg(modulation_));
}

void Expression::AfterProgramChange() {
    if (modulationMoved_) p_.out.Send(ModulationMessage(static_cast<uint8_t>(modulation_)));
}

// The slider is the source of the current value, so a key step continues from wherever it was
// dragged.
void Expression::StepVelocity(int direction) {
    SliderCalls& slider = p_.panel.mVOL();
    const Converted<double> now = slider.BValue().ToDouble();
    if (!now) {
        qCWarning(lcHosting, "the velocity slider cannot be read: F11 and F12 do nothing");
        return;
    }
    // The slider counts in thousandths of a velocity unit: 100000 is velocity 100, from which F12
    // goes to 104 and writes 104000. From 8, F11 computes 0 but is held at 8; from 5 it stays at
    // 5, so the lower limit never raises a value.
    const int velocity = static_cast<int>(std::lround(now.value / 1000));
    // Down, the keys stop at the lowest step above 0: at 0 every note on is a note off to a
    // synthesizer, and the keyboard would seem dead (the slider still goes there when dragged).
    const int next = direction < 0 ? std::max(Stepped(velocity, kVelocityStep, direction),
                                              std::min(velocity, kVelocityStep))
                                   : Stepped(velocity, kVelocityStep, direction);
    // As if dragged: the thumb moves, then the slider's OnScroll takes the value.
    if (com::Failed(slider.ASetValue(Variant::Int32(next * 1000)))) return;
    // ShowSlider shows the velocity in the player's state, not `next`, so the panel has to take
    // the value first. If the slider refused it, the return above leaves all of this undone.
    p_.panel.TakeVelocity();
    ShowSlider(true, true);
}

void Expression::ShowStruck(int velocity) {
    if (flash_)
        flash_->Flash(QStringLiteral("Velocity"), QString::number(velocity),
                      ValueFlash::Bar{velocity / 127.0, false});
}

// While a drag is under way only the flash follows; speech waits for `settled`, so a screen reader
// is not given each position passed.
void Expression::ShowSlider(bool velocity, bool settled) {
    if (velocity) {
        ShowStruck(p_.state.Velocity);
        if (settled) forms::Announce(&p_.pl, QStringLiteral("Velocity %1").arg(p_.state.Velocity));
        return;
    }
    const int ms = p_.state.SustainTime;
    // The bar is full at 2500 ms; 1250 ms fills half of it.
    if (flash_)
        flash_->Flash(QStringLiteral("Release"), QStringLiteral("%1 ms").arg(ms),
                      ValueFlash::Bar{ms / 2500.0, false});
    if (settled) forms::Announce(&p_.pl, QStringLiteral("Release %1 milliseconds").arg(ms));
}

void Expression::ShowBend(int value) {
    if (flash_)
        flash_->Flash(QStringLiteral("Pitch bend"),
                      QString::asprintf("%+.2f", Semitones(value)) + QStringLiteral(" st"),
                      ValueFlash::Bar{double(value) / kPitchBendTop, true});
    // Said where it arrives, not on its way: at either end, and back at the centre.
    const BendPlace place = value >= kPitchBendTop      ? BendPlace::Up
                            : value <= 0                ? BendPlace::Down
                            : value == kPitchBendCentre ? BendPlace::Centre
                                                        : BendPlace::Between;
    // Between is not stored, so leaving the top and returning to it without reaching the centre or
    // the bottom is not announced again.
    if (place == BendPlace::Between || place == bendSaid_) return;
    bendSaid_ = place;
    forms::Announce(&p_.pl, place == BendPlace::Up     ? QStringLiteral("Pitch bend full up")
                            : place == BendPlace::Down ? QStringLiteral("Pitch bend full down")
                                                       : QStringLiteral("Pitch bend centre"));
}

void Expression::ToggleLatch() {
    // The light, the flash, the badges and the announcement below all read PedalLatched, so the
    // engine is told first.
    LatchSustainPedal(p_.engine, !p_.state.PedalLatched);
    LightFollowsLatch();
    if (flash_)
        flash_->Flash(QStringLiteral("Sustain pedal"), p_.state.PedalLatched
                                                           ? QStringLiteral("Latched")
                                                           : QStringLiteral("Released"));
    ShowState();
    forms::Announce(&p_.pl, p_.state.PedalLatched ? QStringLiteral("Sustain pedal latched")
                                                  : QStringLiteral("Sustain pedal released"));
}

void Expression::AfterReset() {
    // The reset has lifted the pedal on every channel already. What stopped is said by whoever
    // reset (the panic says it all): the bend comes back to the centre unsaid.
    bendSaid_ = BendPlace::Centre;
    // bendSaid_ is set before this call because a value sent on the way back reaches ShowBend,
    // which stays silent only if the centre already counts as said.
    bend_.ToCentre();
    LightFollowsLatch();
    ShowState();
}

// Has to run while the old channel is still current, or the centred bend and the lifted pedal
// would go to the new one. Unlike AfterReset, it lifts the pedal itself, as no reset has done so.
void Expression::BeforeChannelChange() {
    bendSaid_ = BendPlace::Centre;
    bend_.ToCentre();
    LatchSustainPedal(p_.engine, false);
    SendSustainPedal(p_.engine, false);
    LightFollowsLatch();
    ShowState();
}

void Expression::ShowState() {
    if (!badges_) return;
    std::vector<int> parts;
    // Channels are stored from 0 and shown from 1, so a stored 9 appears as 10.
    for (uint8_t channel : PartChannels(p_.state)) parts.push_back(channel + 1);
    badges_->Show({p_.state.Channel + 1, p_.out.Recording(), p_.state.PedalLatched,
                   timed_ ? timed_->ArpBadge() : QString(), std::move(parts)});
}

void Expression::OpenHelp() {
    if (!help_ || !helpContent_) return;
    // Read before Open changes it: the content is built anew on each press, but announced only
    // when the sheet was closed.
    const bool wasOpen = help_->IsOpen();
    help_->Open(helpContent_());
    if (!wasOpen) forms::Announce(&p_.pl, InWords(help_->Content()));
}

void Expression::LightFollowsLatch() {
    // Caps Lock is shared with other windows, so it is not changed while this one is inactive.
    if (!active_) return;
    const bool latched = p_.state.PedalLatched;
    if (keyboard::CapsLockOn() == latched) return;
    // Setting the light is tried each time it differs; lightRefused_ only keeps the warning to a
    // single one.
    if (!keyboard::SetCapsLock(latched) && !lightRefused_) {
        lightRefused_ = true;
        qCWarning(lcKeyboard,
                  "the window system does not let Caps Lock's light be set: it toggles with "
                  "each press, as the latched pedal does");
    }
}

void Expression::WindowActivated() {
    active_ = true;
    // Saved before LightFollowsLatch can change the light; the other way round, WindowDeactivated
    // would restore the latch's state instead of the user's.
    userCapsLock_ = keyboard::CapsLockOn();
    LightFollowsLatch();
}

void Expression::WindowDeactivated() {
    active_ = false;
    if (help_) help_->Close();
    // The light goes back to what it was for the next window; the latch stays.
    if (userCapsLock_ && keyboard::CapsLockOn() != userCapsLock_)
        keyboard::SetCapsLock(*userCapsLock_);
}

// Activation events are only observed and go on to the window. A wheel event is consumed when
// Wheel handled it, and otherwise continues as usual.
bool Expression::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &p_.pl) {
        switch (event->type()) {
            case QEvent::WindowActivate:
                WindowActivated();
                break;
            case QEvent::WindowDeactivate:
                WindowDeactivated();
                break;
            case QEvent::Wheel: {
                auto* wheel = static_cast<QWheelEvent*>(event);
                const QPointF at = wheel->position();
                const bool ctrl = wheel->modifiers() & Qt::ControlModifier;
                // Qt gives the angle in eighths of a degree, as Wheel expects, but the position in
                // pixels, which is converted because the key lookup works in twips.
                if (Wheel(wheel->angleDelta().y(), ctrl,
                          forms::PixelsToTwipsX(static_cast<int>(at.x())),
                          forms::PixelsToTwipsY(static_cast<int>(at.y())))) {
                    wheel->accept();
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vornic
