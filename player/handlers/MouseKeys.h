#pragma once
// The mouse on the on-screen keyboard. A left press on a key of the keyboard picture plays that
// key as the key index would from the computer keyboard (chord type, octave, transposition,
// velocity and release apply) and lights its indicator; dragging with the button held moves
// from key to key, each key released as the pointer leaves it; the button going up releases the
// key. The engine knows each on-screen key under the mouse by a key code of its own, so the
// rules that keep notes from hanging hold for the mouse too. The rest of the face still drags
// the window (Chrome).

#include <QObject>
#include <functional>

#include "player/engine/NoteEngine.h"
#include "player/engine/PlayerState.h"

namespace vornic {

class PL;

class MouseKeys : public QObject {
  public:
    MouseKeys(PlayerState& state, PL& pl, NoteEngine& engine);

    // Connects the window's mouse events to the handlers below.
    void Connect();

    void PL_MouseDown(int button, int shift, float x, float y);
    void PL_MouseMove(int button, int shift, float x, float y);
    void PL_MouseUp(int button, int shift, float x, float y);
    // Lets go of the key the mouse holds, as if the button had gone up.
    void LetGo();
    // While set, a left press on an on-screen key goes to `capture` instead of playing it: the
    // key map editor is choosing a key. An empty function plays again.
    void Capture(std::function<void(int index)> capture);

    // The engine's key code for on-screen key `index` under the mouse: above every key code of
    // the computer keyboard.
    static constexpr int KeyCodeOf(int index) { return kFirstKeyCode + index; }
    static constexpr int kFirstKeyCode = 0x10000;

  private:
    void Press(int index);
    void Release();

    PlayerState& state_;
    PL& pl_;
    NoteEngine& engine_;
    bool dragging_ = false;  // a left press on a key, not yet let go
    std::function<void(int)> capture_;
};

// Whether the key map in use holds key `index` down from the computer keyboard.
bool KeyboardHolds(const PlayerState& state, int index);

}  // namespace vornic
