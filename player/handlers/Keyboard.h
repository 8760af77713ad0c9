#pragma once
// The road from the computer keyboard to the note engine. All keys of the main window arrive at
// Picture1, which holds the keyboard focus, and go to the key map in use: mode I or mode II (the
// mode buttons and Space choose between them), or another map chosen in the Keys menu. A map's
// note keys play, light their indicators and suppress key repeat with the held flags; its
// control keys run the panel's controls (Space switches the layout, Esc is panic, either Shift
// key is the sustain pedal in the maps that come with the program). The expression keys (Home,
// End, Insert, Delete, F11, F12, Caps Lock, F1) run their controls in every map that leaves
// those keys free; a map can give the same controls to other keys.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/keyboard/AutoRepeat.h"
#include "platform/keyboard/KeyLegends.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"
#include "player/keymaps/KeyMap.h"

class QFocusEvent;
class QKeyEvent;

namespace vornic {

class Expression;
enum class ExpressionControl : uint8_t;
class PL;
class SoundControls;

using keyboard::KeyMapping;

class Keyboard : public QObject {
  public:
    Keyboard(PlayerState& state, PL& pl, NoteEngine& engine, SoundControls& controls);
    ~Keyboard() override;

    // Connects Picture1's key events (repeats tamed, see platform/keyboard), asks the window
    // system for detectable auto-repeat, releases the held keys when the keyboard goes away from
    // the window (another window becomes the active one, a popup or a dialog opens, the focus
    // moves to another window), and hands any keyboard focus that lands elsewhere on the window
    // back to Picture1.
    void Connect();

    // The key handlers of Picture1. The shift state (1 Shift, 2 Ctrl, 4 Alt) only tells
    // Shift+F10, the desktop's key for a menu, from F10.
    void Picture1_KeyDown(int16_t keyCode, int16_t shift = 0);
    void Picture1_KeyUp(int16_t keyCode, int16_t shift = 0);

    // The Menu key and Shift+F10, in every map and mode: they call `listener` (which opens the
    // window's menu) and do nothing else.
    void WhenMenuKey(std::function<void()> listener) { menuKey_ = std::move(listener); }
    static bool IsMenuKey(int16_t keyCode, int16_t shift);

    // The two layouts.
    void SendKeyDownI(int16_t keyCode);
    void SendKeyUpI(int16_t keyCode);
    void SendKeyDownII(int16_t keyCode);
    void SendKeyUpII(int16_t keyCode);

    // Releases every note key whose held flag is set, through its map's key-up, as if it had
    // gone up, and lifts the sustain pedal: the window lost the keyboard, so the real releases
    // will never reach it.
    void ReleaseHeldKeys();

    // How the letter and digit keys play: by their place on the keyboard (the default) or by the
    // letter the layout gives them. A change releases the held keys first: their releases
    // would map to other keys.
    void SetKeyMapping(KeyMapping mapping);
    KeyMapping Mapping() const { return input_.Mapping(); }
    // By letter, the key that plays a place no letter reaches on the user's layout (the comma
    // key of AZERTY plays the place of Ö): what that key is called, empty for any other code.
    QString SpareLegendOf(int16_t keyCode) const;
    // Where the legends of the user's keyboard come from for that: the window system's keymap
    // unless a test says otherwise. Asked when the mapping becomes by letter, and again after
    // every change of the keymap while it is.
    using LegendSource = std::function<std::optional<keyboard::KeyLegends>()>;
    void SetLegendSource(LegendSource source);
    // Called after each change of the mapping or of the map in use (the key labels follow them).
    void WhenMappingChanged(std::function<void()> listener) {
        mappingChanged_ = std::move(listener);
    }

    // The maps of mode I and mode II (the program's own tables until their files are read). A
    // new map for a mode releases the keys held in it first.
    void SetModeMap(bool modeII, KeyMap map);
    const KeyMap& ModeMap(bool modeII) const;
    // Plays `map` instead of mode I and II, with the keys held released first, until the mode
    // buttons (or a map's mode control) choose a mode again.
    void UseOtherMap(KeyMap map);
    // The mode buttons chose mode I or II: the keys held in another map are released and the
    // mode's map plays again.
    void LayoutSelected();
    const KeyMap& MapInUse() const;
    bool OtherMapInUse() const { return other_.has_value(); }

    // While set, every key press goes to `capture` instead of playing (the key map editor takes
    // the keys so), with its shift state; the keys held are released first. An empty function
    // plays again.
    void Capture(std::function<void(int16_t keyCode, int16_t shift)> capture);
    // The keyboard focus may stay in `area` (a panel of the window that is used from the
    // keyboard, the key map editor's) instead of going back to Picture1; null: nowhere.
    void AllowFocusIn(QWidget* area) { focusArea_ = area; }

    // The sustain pedal, held down by `keyCode` until that key goes up; it stays down while any
    // key that holds it is.
    void PedalDown(int16_t keyCode);
    void PedalUp(int16_t keyCode);
    // A controller held at `value` by `keyCode` (the sostenuto and soft pedals, a key's "cc N V")
    // until that key goes up: it goes back to 0 once no key holds it, and when the window loses
    // the keyboard. A press of a toggling key sets the controller to 127, the next to 0.
    void ControllerDown(int16_t keyCode, uint8_t controller, uint8_t value);
    void ControllerUp(int16_t keyCode, uint8_t controller);
    void ToggleController(uint8_t controller);
    // A key's split or layer switch, for the hands (the Split and Layer menu's choice).
    void WhenHands(std::function<void(ControlAction)> hands) { hands_ = std::move(hands); }
    void RunHands(ControlAction action) {
        if (hands_) hands_(action);
    }

    // The expression controls (bend, modulation, velocity, pedal latch, help): their keys go
    // there before the layout sees them.
    void UseExpression(Expression* expression) { expression_ = expression; }
    // An expression control of a key map pressed or let go.
    void RunExpression(ExpressionControl control, bool down);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A map and the keys held down in it, by key code: the on-screen key each lights (-1 none).
    struct Slot {
        KeyMap map;
        std::map<int16_t, int> held;
    };
    Slot& SlotInUse();
    void KeyDown(Slot& slot, int16_t keyCode);
    void KeyUp(Slot& slot, int16_t keyCode);
    void RunControl(const KeyAction& action, int16_t keyCode, bool down);
    void ReleaseHeldKeysOf(Slot& slot);
    // The key is up in `slot`: its flag clears, and its light unless another held key lights it.
    void ForgetHeld(Slot& slot, int16_t keyCode);
    // Whether losing the focus in this way takes the keys' releases away from Picture1.
    bool KeyboardGoesAway(const QFocusEvent& event) const;
    // The held flags of the state, as the slots' held keys have them.
    void MirrorHeldFlags();
    // What a press of the key does, before Caps Lock's light is looked at.
    void KeyPressed(int16_t keyCode, int16_t shift);
    // After a press of Caps Lock: its light shows the latch, whatever the press did.
    void KeepCapsLockWithLatch(int16_t keyCode);
    // Whether the key opens the key sheet in the map in use.
    bool RunsHelp(int16_t keyCode);
    // Whether a key held in any map lights on-screen key `index`.
    bool Lights(int index) const;
    void ShowIndicator(int index, bool lit);
    void KeepFocusOnPicture1(QWidget* now);
    void Changed();
    // By letter, the spare keys of the layout in use (SpareKeysByLetter); none by position.
    void FindSpareKeys();

    PlayerState& state_;
    PL& pl_;
    NoteEngine& engine_;
    SoundControls& controls_;
    keyboard::KeyInput input_;
    Slot modeI_, modeII_;
    std::optional<Slot> other_;
    // Control keys down whose release does something (the pedal), by key code: a release undoes
    // what its press did, in whatever map it comes.
    std::map<int16_t, KeyAction> heldControls_;
    std::set<int16_t> pedalKeys_;
    std::map<uint8_t, std::set<int16_t>> controllerKeys_;  // by controller, the keys holding it
    std::array<bool, 128> toggled_{};                      // a toggling key set it to 127
    std::function<void(ControlAction)> hands_;
    std::function<void(int16_t, int16_t)> capture_;
    QPointer<QWidget> focusArea_;
    std::function<void()> mappingChanged_;
    std::function<void()> menuKey_;
    Expression* expression_ = nullptr;
    std::set<int16_t> expressionKeys_;  // keys down that ran an expression control
    LegendSource legendSource_;
    std::optional<keyboard::KeyLegends> spareLegends_;  // the layout's, while by letter
    std::unique_ptr<keyboard::KeymapWatch> keymapWatch_;
    std::set<int16_t> down_;         // every key down now: a press of one is its repeat
    std::set<int16_t> closingKeys_;  // keys down whose press closed the key sheet
};

}  // namespace vornic
