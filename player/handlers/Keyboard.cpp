#include "player/handlers/Keyboard.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/keyboard/VirtualKeys.h"
#include "player/engine/MidiMessages.h"
#include "player/handlers/Expression.h"
#include "player/handlers/MidiInput.h"
#include "player/handlers/SoundControls.h"
#include "player/window/HelpSheet.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

using A = ControlAction;
using E = ExpressionControl;
using Kind = KeyAction::Kind;

// What a control of a key map does when its key goes down, and up.
struct ControlRun {
    SoundControls& controls;
    Keyboard& keyboard;
    const PlayerState& state;
    int16_t keyCode;
    int16_t argument;
    int16_t value;
};
using ControlStep = void (*)(const ControlRun&);
struct ControlBehaviour {
    ControlAction action;
    ControlStep press;
    ControlStep release = nullptr;  // the release of most control keys does nothing
};

// An expression control is pressed and let go with its key, as its own key does.
template <ExpressionControl control>
void PressExpression(const ControlRun& r) {
    r.keyboard.RunExpression(control, true);
}
template <ExpressionControl control>
void ReleaseExpression(const ControlRun& r) {
    r.keyboard.RunExpression(control, false);
}
template <ExpressionControl control>
constexpr ControlBehaviour ExpressionRow(ControlAction action) {
    return {action, PressExpression<control>, ReleaseExpression<control>};
}

// One row per control, in the order of ControlAction. Every step is the handler of the panel
// that the mouse runs (a shortcut does exactly what the mouse does).
constexpr ControlBehaviour kControls[] = {
    {A::PreviousInstrument, [](const ControlRun& r) { r.controls.PreviousInstrument(); }},
    {A::NextInstrument, [](const ControlRun& r) { r.controls.NextInstrument(); }},
    {A::PreviousChord, [](const ControlRun& r) { r.controls.PreviousChordType(); }},
    {A::NextChord, [](const ControlRun& r) { r.controls.NextChordType(); }},
    {A::PitchUp, [](const ControlRun& r) { r.controls.PitchUp(); }},
    {A::PitchDown, [](const ControlRun& r) { r.controls.PitchDown(); }},
    {A::Octave, [](const ControlRun& r) { r.controls.SelectOctave(r.argument); }},
    // From another map, back to the mode that was in use before it.
    {A::SwitchLayout,
     [](const ControlRun& r) {
         if (r.keyboard.OtherMapInUse())
             r.controls.SelectLayout(r.state.ModeII ? 1 : 0);
         else
             r.controls.SwitchLayout();
     }},
    {A::ModeI, [](const ControlRun& r) { r.controls.SelectLayout(0); }},
    {A::ModeII, [](const ControlRun& r) { r.controls.SelectLayout(1); }},
    {A::Panic, [](const ControlRun& r) { r.controls.Panic(); }},
    {A::SustainPedal, [](const ControlRun& r) { r.keyboard.PedalDown(r.keyCode); },
     [](const ControlRun& r) { r.keyboard.PedalUp(r.keyCode); }},
    ExpressionRow<E::BendUp>(A::BendUp),
    ExpressionRow<E::BendDown>(A::BendDown),
    ExpressionRow<E::ModulationUp>(A::ModulationUp),
    ExpressionRow<E::ModulationDown>(A::ModulationDown),
    ExpressionRow<E::VelocityDown>(A::VelocityDown),
    ExpressionRow<E::VelocityUp>(A::VelocityUp),
    ExpressionRow<E::PedalLatch>(A::PedalLatch),
    ExpressionRow<E::Help>(A::Help),
    ExpressionRow<E::Arpeggiator>(A::Arpeggiator),
    ExpressionRow<E::ArpLatch>(A::ArpLatch),
    ExpressionRow<E::TapTempo>(A::TapTempo),
    {A::SostenutoPedal,
     [](const ControlRun& r) { r.keyboard.ControllerDown(r.keyCode, kSostenutoController, 127); },
     [](const ControlRun& r) { r.keyboard.ControllerUp(r.keyCode, kSostenutoController); }},
    {A::SoftPedal,
     [](const ControlRun& r) { r.keyboard.ControllerDown(r.keyCode, kSoftController, 127); },
     [](const ControlRun& r) { r.keyboard.ControllerUp(r.keyCode, kSoftController); }},
    {A::Controller,
     [](const ControlRun& r) {
         r.keyboard.ControllerDown(r.keyCode, static_cast<uint8_t>(r.argument),
                                   static_cast<uint8_t>(r.value));
     },
     [](const ControlRun& r) {
         r.keyboard.ControllerUp(r.keyCode, static_cast<uint8_t>(r.argument));
     }},
    {A::ControllerToggle,
     [](const ControlRun& r) { r.keyboard.ToggleController(static_cast<uint8_t>(r.argument)); }},
    {A::Program, [](const ControlRun& r) { r.controls.SelectInstrument(r.argument); }},
    {A::Bank, [](const ControlRun& r) { r.controls.SetBank(static_cast<uint16_t>(r.argument)); }},
    {A::Split, [](const ControlRun& r) { r.keyboard.RunHands(A::Split); }},
    {A::Layer, [](const ControlRun& r) { r.keyboard.RunHands(A::Layer); }},
};

constexpr bool RowsInOrder() {
    for (size_t i = 0; i < std::size(kControls); ++i)
        if (static_cast<size_t>(kControls[i].action) != i) return false;
    return true;
}
static_assert(RowsInOrder(), "one row per control, in the order of ControlAction");
static_assert(static_cast<int>(A::TapTempo) - static_cast<int>(A::BendUp) + 1 ==
                  kExpressionControls,
              "every expression control has a control of the key maps");

const ControlBehaviour* BehaviourOf(ControlAction action) {
    const auto i = static_cast<size_t>(action);
    return i < std::size(kControls) ? &kControls[i] : nullptr;
}

// The on-screen keyboard's keys; the indices of a map beyond them play with no key lit.
constexpr int kIndicators = 30;

}  // namespace

Keyboard::Keyboard(PlayerState& state, PL& pl, NoteEngine& engine, SoundControls& controls)
    : state_(state),
      pl_(pl),
      engine_(engine),
      controls_(controls),
      modeI_{BuiltInModeMap(false), {}},
      modeII_{BuiltInModeMap(true), {}},
      legendSource_(keyboard::KeyLegends::OfWindowSystem) {}

Keyboard::~Keyboard() = default;

void Keyboard::Connect() {
    input_.SetDetectableAutoRepeat(keyboard::EnableDetectableAutoRepeat());
    if (pl_.Picture1) {
        connect(pl_.Picture1, &forms::PictureBox::KeyDown, this, [this](QKeyEvent* event) {
            if (auto key = input_.Down(*event)) Picture1_KeyDown(key->keyCode, key->shift);
        });
        connect(pl_.Picture1, &forms::PictureBox::KeyUp, this, [this](QKeyEvent* event) {
            if (auto key = input_.Up(*event)) Picture1_KeyUp(key->keyCode, key->shift);
        });
    }
    pl_.installEventFilter(this);
    if (pl_.Picture1) pl_.Picture1->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { KeepFocusOnPicture1(now); });
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pl_ && event->type() == QEvent::WindowDeactivate) ReleaseHeldKeys();
    if (watched == pl_.Picture1 && event->type() == QEvent::FocusOut &&
        KeyboardGoesAway(*static_cast<QFocusEvent*>(event)))
        ReleaseHeldKeys();
    return QObject::eventFilter(watched, event);
}

bool Keyboard::KeyboardGoesAway(const QFocusEvent& event) const {
    // A popup (the menu, a list of the menu, a combo box's list) takes the keyboard without
    // deactivating the window, and so does nothing else.
    if (event.reason() == Qt::PopupFocusReason || event.reason() == Qt::ActiveWindowFocusReason)
        return true;
    // Focus that moves to another control of the window comes back at once
    // (KeepFocusOnPicture1), and the keys' releases with it; focus that moves to another window
    // (a dialog) takes them along.
    const QWidget* now = QApplication::focusWidget();
    return !now || now->window() != &pl_;
}

void Keyboard::KeepFocusOnPicture1(QWidget* now) {
    if (!now || !pl_.Picture1 || now == pl_.Picture1) return;
    if (focusArea_ && focusArea_->isAncestorOf(now)) return;
    if (now->window() == &pl_ && pl_.isAncestorOf(now)) pl_.Picture1->SetFocus();
}

Keyboard::Slot& Keyboard::SlotInUse() {
    if (other_) return *other_;
    return state_.ModeII ? modeII_ : modeI_;
}

const KeyMap& Keyboard::MapInUse() const {
    if (other_) return other_->map;
    return state_.ModeII ? modeII_.map : modeI_.map;
}

const KeyMap& Keyboard::ModeMap(bool modeII) const {
    return modeII ? modeII_.map : modeI_.map;
}

bool Keyboard::IsMenuKey(int16_t keyCode, int16_t shift) {
    constexpr int16_t kShift = 1;
    return keyCode == keyboard::vk::kMenu ||
           (keyCode == keyboard::vk::kF1 + 9 && (shift & kShift) == kShift);
}

void Keyboard::Picture1_KeyDown(int16_t keyCode, int16_t shift) {
    KeyPressed(keyCode, shift);
    // The window system toggled Caps Lock's light with the press; where it toggled no latch (the
    // key map editor took it, it closed the key sheet, the map gives it nothing or something
    // else), the light shows the latch again.
    KeepCapsLockWithLatch(keyCode);
}

void Keyboard::KeyPressed(int16_t keyCode, int16_t shift) {
    const bool repeat = !down_.insert(keyCode).second;
    // The key that closed the key sheet does nothing else, however long it is held.
    if (closingKeys_.contains(keyCode)) return;
    // The desktop's keys for a menu open the window's menu, whatever the map says of them: the
    // Menu key, and Shift+F10 (F10 alone stays what the map makes it, an octave in mode II).
    // The menu takes the keyboard, which lets go of the keys held (see eventFilter).
    const bool sheetOpen = expression_ && expression_->Sheet() && expression_->Sheet()->IsOpen();
    if (IsMenuKey(keyCode, shift) && menuKey_ && !sheetOpen) {
        if (!repeat) menuKey_();
        return;
    }
    if (capture_) {
        capture_(keyCode, shift);
        return;
    }
    if (HelpSheet* sheet = expression_ ? expression_->Sheet() : nullptr; sheet && sheet->IsOpen()) {
        // A key pressed now closes it; the repeats of a key held from before (the one that
        // opened it among them) do nothing while it is open.
        if (repeat) return;
        // The key of the sheet turns its page, if it has another; any other key closes it.
        // Either does nothing else until it goes up.
        closingKeys_.insert(keyCode);
        if (RunsHelp(keyCode) && sheet->NextPage()) return;
        sheet->Close();
        return;
    }
    Slot& slot = SlotInUse();
    // The expression keys run their controls unless the map gives the key an action of its own.
    if (!slot.map.Find(keyCode) && expression_ && expression_->KeyDown(keyCode)) {
        expressionKeys_.insert(keyCode);
        return;
    }
    KeyDown(slot, keyCode);
}

void Keyboard::Picture1_KeyUp(int16_t keyCode, int16_t) {
    down_.erase(keyCode);
    if (closingKeys_.erase(keyCode) > 0) return;
    if (capture_) return;
    Slot& slot = SlotInUse();
    // An expression key lets go of its control whatever map is in use now; one the map leaves
    // free lets go even unseen pressed (it went down before the window had the keyboard), so
    // that a bend never sticks.
    const bool ranExpression = expressionKeys_.erase(keyCode) > 0;
    if (expression_ && (ranExpression || !slot.map.Find(keyCode))) expression_->KeyUp(keyCode);
    KeyUp(slot, keyCode);
}

void Keyboard::SendKeyDownI(int16_t keyCode) {
    KeyDown(modeI_, keyCode);
}
void Keyboard::SendKeyUpI(int16_t keyCode) {
    KeyUp(modeI_, keyCode);
}
void Keyboard::SendKeyDownII(int16_t keyCode) {
    KeyDown(modeII_, keyCode);
}
void Keyboard::SendKeyUpII(int16_t keyCode) {
    KeyUp(modeII_, keyCode);
}

void Keyboard::KeyDown(Slot& slot, int16_t keyCode) {
    const KeyMapEntry* entry = slot.map.Find(keyCode);
    if (!entry) return;
    // A control may well put another map in use: nothing of the slot is looked at after it.
    const KeyAction action = entry->action;
    if (!action.PlaysNotes()) {
        RunControl(action, keyCode, true);
        return;
    }
    // A repeat of a held key does nothing.
    if (slot.held.contains(keyCode)) return;
    const int index = action.kind == Kind::Key ? action.index : -1;
    ShowIndicator(index, true);
    slot.held[keyCode] = index;
    MirrorHeldFlags();
    if (action.kind == Kind::Key)
        SendNoteOn(engine_, action.index, keyCode);
    else
        SendNotesOn(engine_, action.notes, keyCode);
}

void Keyboard::KeyUp(Slot& slot, int16_t keyCode) {
    // A control held down lets go, in whatever map its key is now.
    if (const auto held = heldControls_.find(keyCode); held != heldControls_.end()) {
        const KeyAction action = held->second;
        heldControls_.erase(held);
        RunControl(action, keyCode, false);
    }
    // A key that went up is up in every map: one held across a switch of the layout lets go of
    // the flag and the light it set in the map it was pressed in, so its next press there plays.
    for (Slot* other : {&modeI_, &modeII_, other_ ? &*other_ : nullptr})
        if (other && other != &slot) ForgetHeld(*other, keyCode);
    const KeyMapEntry* entry = slot.map.Find(keyCode);
    if (!entry || !entry->action.PlaysNotes()) {
        // A note key of another map, held across a switch: its notes stop all the same.
        if (state_.NotesSentByKey.contains(keyCode)) SendNoteOff(engine_, -1, keyCode);
        return;
    }
    const int index = entry->action.kind == Kind::Key ? entry->action.index : -1;
    ForgetHeld(slot, keyCode);
    // Its light goes out even when its press was never seen (it went down before the window had
    // the keyboard), unless another held key lights it.
    if (!Lights(index)) ShowIndicator(index, false);
    SendNoteOff(engine_, static_cast<int16_t>(index), keyCode);
}

void Keyboard::ForgetHeld(Slot& slot, int16_t keyCode) {
    const auto held = slot.held.find(keyCode);
    if (held == slot.held.end()) return;
    const int index = held->second;
    slot.held.erase(held);
    MirrorHeldFlags();
    // Another key held on the same note keeps its light.
    if (!Lights(index)) ShowIndicator(index, false);
}

void Keyboard::RunControl(const KeyAction& action, int16_t keyCode, bool down) {
    // A key the map gives nothing does nothing, not even what it runs in a map that is silent
    // about it.
    if (action.kind != Kind::Control) return;
    const ControlBehaviour* behaviour = BehaviourOf(action.control);
    if (!behaviour) return;
    const ControlRun run{controls_, *this, state_, keyCode, action.argument, action.value};
    if (!down) {
        if (behaviour->release) behaviour->release(run);
        return;
    }
    if (behaviour->release) heldControls_[keyCode] = action;
    behaviour->press(run);
}

void Keyboard::RunExpression(ExpressionControl control, bool down) {
    if (!expression_) return;
    if (down)
        expression_->Press(control);
    else
        expression_->Release(control);
}

void Keyboard::PedalDown(int16_t keyCode) {
    pedalKeys_.insert(keyCode);
    SendSustainPedal(engine_, true);
}

void Keyboard::PedalUp(int16_t keyCode) {
    // The pedal stays down while another key holds it.
    pedalKeys_.erase(keyCode);
    if (pedalKeys_.empty()) SendSustainPedal(engine_, false);
}

void Keyboard::ControllerDown(int16_t keyCode, uint8_t controller, uint8_t value) {
    controller &= 0x7F;
    // A repeat of the key holding it sends nothing more.
    if (!controllerKeys_[controller].insert(keyCode).second) return;
    engine_.out.Send(ControlChangeMessage(controller, value));
}

void Keyboard::ControllerUp(int16_t keyCode, uint8_t controller) {
    controller &= 0x7F;
    // It stays where the last press put it while another key holds it.
    auto held = controllerKeys_.find(controller);
    if (held == controllerKeys_.end() || held->second.erase(keyCode) == 0) return;
    if (!held->second.empty()) return;
    controllerKeys_.erase(held);
    engine_.out.Send(ControlChangeMessage(controller, 0));
}

void Keyboard::ToggleController(uint8_t controller) {
    controller &= 0x7F;
    const bool on = toggled_[controller] = !toggled_[controller];
    engine_.out.Send(ControlChangeMessage(controller, on ? 127 : 0));
}

bool Keyboard::Lights(int index) const {
    if (index < 0) return false;
    for (const Slot* slot : {&modeI_, &modeII_, other_ ? &*other_ : nullptr})
        if (slot && std::ranges::any_of(slot->held,
                                        [index](const auto& held) { return held.second == index; }))
            return true;
    return false;
}

void Keyboard::ShowIndicator(int index, bool lit) {
    if (index < 0 || index >= kIndicators) return;
    // A key the mouse or the MIDI input holds on the on-screen keyboard keeps its light.
    if (!lit && (state_.MouseKey == index || InputHolds(state_, index))) return;
    if (forms::Shape* indicator = pl_.SD(index)) indicator->setVisible(lit);
}

void Keyboard::MirrorHeldFlags() {
    auto mirror = [](const Slot& slot, auto& flags) {
        flags.fill(false);
        for (const auto& [code, index] : slot.held)
            if (index >= 0 && index < static_cast<int>(flags.size())) flags[index] = true;
    };
    mirror(modeI_, state_.KeyHeld);
    mirror(modeII_, state_.KeyHeldII);
    state_.KeyHeldInMap.fill(false);
    if (other_) mirror(*other_, state_.KeyHeldInMap);
    state_.OtherKeyMap = other_.has_value();
}

void Keyboard::ReleaseHeldKeysOf(Slot& slot) {
    // By on-screen key, as the keys lie on the keyboard.
    std::vector<std::pair<int, int16_t>> held;
    for (const auto& [code, index] : slot.held) held.emplace_back(index, code);
    std::ranges::sort(held);
    for (const auto& [index, code] : held) KeyUp(slot, code);
}

bool Keyboard::RunsHelp(int16_t keyCode) {
    if (const KeyMapEntry* entry = SlotInUse().map.Find(keyCode))
        return entry->action == KeyAction::Control(ControlAction::Help);
    for (const ExpressionKey& key : ExpressionKeys())
        if (key.keyCode == keyCode) return key.control == ExpressionControl::Help;
    return false;
}

void Keyboard::KeepCapsLockWithLatch(int16_t keyCode) {
    if (keyCode == keyboard::vk::kCapsLock && expression_) expression_->LightFollowsLatch();
}

void Keyboard::ReleaseHeldKeys() {
    down_.clear();
    closingKeys_.clear();
    heldControls_.clear();
    pedalKeys_.clear();
    expressionKeys_.clear();
    SendSustainPedal(engine_, false);
    // The controllers the keys held go back to 0: their keys' releases will not come.
    for (const auto& [controller, keys] : std::exchange(controllerKeys_, {}))
        engine_.out.Send(ControlChangeMessage(controller, 0));
    if (expression_) expression_->ReleaseHeldKeys();
    ReleaseHeldKeysOf(modeI_);
    ReleaseHeldKeysOf(modeII_);
    if (other_) ReleaseHeldKeysOf(*other_);
}

void Keyboard::SetKeyMapping(KeyMapping mapping) {
    if (mapping == input_.Mapping()) return;
    ReleaseHeldKeys();
    input_.SetMapping(mapping);
    FindSpareKeys();
    // By letter, another layout has other spare keys.
    if (mapping == KeyMapping::ByLetter)
        keymapWatch_ = std::make_unique<keyboard::KeymapWatch>([this] {
            FindSpareKeys();
            Changed();
        });
    else
        keymapWatch_.reset();
    Changed();
}

void Keyboard::SetLegendSource(LegendSource source) {
    legendSource_ = std::move(source);
    FindSpareKeys();
    Changed();
}

void Keyboard::FindSpareKeys() {
    spareLegends_.reset();
    if (input_.Mapping() == KeyMapping::ByLetter && legendSource_) {
        spareLegends_ = legendSource_();
        // The stand-in legends of a US keyboard tell nothing of the user's layout.
        if (spareLegends_ && !spareLegends_->FromKeymap()) spareLegends_.reset();
    }
    input_.SetSpareKeys(spareLegends_ ? keyboard::SpareKeysByLetter(*spareLegends_)
                                      : keyboard::SpareKeys{});
}

QString Keyboard::SpareLegendOf(int16_t keyCode) const {
    if (!spareLegends_) return {};
    for (const auto& [scan, code] : input_.Spare())
        if (code == keyCode) return spareLegends_->At(scan);
    return {};
}

void Keyboard::SetModeMap(bool modeII, KeyMap map) {
    Slot& slot = modeII ? modeII_ : modeI_;
    ReleaseHeldKeysOf(slot);
    slot.map = std::move(map);
    Changed();
}

void Keyboard::UseOtherMap(KeyMap map) {
    ReleaseHeldKeys();
    other_ = Slot{std::move(map), {}};
    MirrorHeldFlags();
    // Neither mode button is lit (nor chosen, for a screen reader) while another map plays.
    LoadSkinPicture(pl_.Image8(0), "bI.bmp");
    LoadSkinPicture(pl_.Image8(1), "bII.bmp");
    for (int k = 0; k < 2; ++k)
        if (forms::Image* button = pl_.Image8(k)) button->SetChecked(false);
    Changed();
}

void Keyboard::LayoutSelected() {
    if (!other_) return;
    ReleaseHeldKeysOf(*other_);
    other_.reset();
    MirrorHeldFlags();
    Changed();
}

void Keyboard::Capture(std::function<void(int16_t, int16_t)> capture) {
    ReleaseHeldKeys();
    capture_ = std::move(capture);
}

void Keyboard::Changed() {
    if (mappingChanged_) mappingChanged_();
}

}  // namespace vornic
