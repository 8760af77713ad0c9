#pragma once
// The road from the computer keyboard to the note engine. All keys of the main window arrive at
// Picture1, which holds the keyboard focus: Space switches the layout, Esc is panic, either
// Shift key is the sustain pedal, and every key then goes to the layout in use (mode I or mode
// II), which plays its note keys, lights their indicators, suppresses key repeat with the held
// flags and steps the sound controls with its control keys.

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/keyboard/AutoRepeat.h"
#include "player/engine/KeyLayouts.h"
#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"

class QKeyEvent;

namespace vornic {

class Expression;
class PL;
class SoundControls;

using keyboard::KeyMapping;

class Keyboard : public QObject {
  public:
    Keyboard(PlayerState& state, PL& pl, NoteEngine& engine, SoundControls& controls);
    ~Keyboard() override;

    // Connects Picture1's key events (repeats tamed, see platform/keyboard), asks the window
    // system for detectable auto-repeat, releases the held keys when the window stops being the
    // active one, and hands any keyboard focus that lands elsewhere on the window back to
    // Picture1.
    void Connect();

    // The key handlers of Picture1; the shift state is not used.
    void Picture1_KeyDown(int16_t keyCode, int16_t shift = 0);
    void Picture1_KeyUp(int16_t keyCode, int16_t shift = 0);

    // The two layouts.
    void SendKeyDownI(int16_t keyCode);
    void SendKeyUpI(int16_t keyCode);
    void SendKeyDownII(int16_t keyCode);
    void SendKeyUpII(int16_t keyCode);

    // Releases every note key whose held flag is set, through its layout's key-up, as if it had
    // gone up, and lifts the sustain pedal: the window lost the keyboard, so the real releases
    // will never reach it.
    void ReleaseHeldKeys();

    // How the letter and digit keys play: by their place on the keyboard (the default) or by the
    // letter the layout gives them. A change releases the held keys first: their releases
    // would map to other keys.
    void SetKeyMapping(KeyMapping mapping);
    KeyMapping Mapping() const { return input_.Mapping(); }
    // Called after each change of the mapping (the key labels follow it).
    void WhenMappingChanged(std::function<void()> listener) {
        mappingChanged_ = std::move(listener);
    }

    // The expression controls (bend, modulation, velocity, pedal latch, help): their keys go
    // there before the layout sees them.
    void UseExpression(Expression* expression) { expression_ = expression; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void KeyDown(const KeyLayout& layout, bool* held, int16_t keyCode);
    void KeyUp(const KeyLayout& layout, bool* held, int16_t keyCode);
    void RunControlKey(const ControlKey& key);
    void ShowIndicator(int16_t index, bool lit);
    void KeepFocusOnPicture1(QWidget* now);

    PlayerState& state_;
    PL& pl_;
    NoteEngine& engine_;
    SoundControls& controls_;
    keyboard::KeyInput input_;
    std::array<bool, 2> shiftHeld_{};  // left and right Shift: the sustain pedal
    std::function<void()> mappingChanged_;
    Expression* expression_ = nullptr;
};

}  // namespace vornic
