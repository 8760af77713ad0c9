#include "player/handlers/MouseKeys.h"

#include "player/handlers/MidiInput.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

constexpr int kLeftButton = 1;

}  // namespace

bool KeyboardHolds(const PlayerState& state, int index) {
    if (index < 0) return false;
    if (state.OtherKeyMap)
        return index < static_cast<int>(state.KeyHeldInMap.size()) && state.KeyHeldInMap[index];
    if (state.ModeII)
        return index < static_cast<int>(state.KeyHeldII.size()) && state.KeyHeldII[index];
    return index < static_cast<int>(state.KeyHeld.size()) && state.KeyHeld[index];
}

MouseKeys::MouseKeys(PlayerState& state, PL& pl, NoteEngine& engine)
    : state_(state), pl_(pl), engine_(engine) {}

void MouseKeys::Connect() {
    connect(&pl_, &PL::MouseDown, this, &MouseKeys::PL_MouseDown);
    connect(&pl_, &PL::MouseMove, this, &MouseKeys::PL_MouseMove);
    connect(&pl_, &PL::MouseUp, this, &MouseKeys::PL_MouseUp);
}

void MouseKeys::PL_MouseDown(int button, int, float x, float y) {
    if (button != kLeftButton) return;
    const int key = resources::KeyAt(x, y);
    if (key < 0) return;
    if (capture_) {
        capture_(key);
        return;
    }
    dragging_ = true;
    Press(key);
}

void MouseKeys::PL_MouseMove(int buttons, int, float x, float y) {
    if (!dragging_) return;
    if (!(buttons & kLeftButton)) {
        // The release happened where this window did not see it.
        PL_MouseUp(kLeftButton, 0, x, y);
        return;
    }
    const int key = resources::KeyAt(x, y);
    if (key == state_.MouseKey) return;
    Release();
    if (key >= 0) Press(key);
}

void MouseKeys::PL_MouseUp(int button, int, float, float) {
    if (button != kLeftButton || !dragging_) return;
    LetGo();
}

void MouseKeys::LetGo() {
    dragging_ = false;
    Release();
}

void MouseKeys::Capture(std::function<void(int)> capture) {
    LetGo();
    capture_ = std::move(capture);
}

void MouseKeys::Press(int index) {
    state_.MouseKey = index;
    if (forms::Shape* indicator = pl_.SD(index)) indicator->show();
    SendNoteOn(engine_, static_cast<int16_t>(index), KeyCodeOf(index));
}

void MouseKeys::Release() {
    const int index = state_.MouseKey;
    if (index < 0) return;
    state_.MouseKey = -1;
    // A key the computer keyboard or the MIDI input still holds keeps its light.
    if (forms::Shape* indicator = pl_.SD(index);
        indicator && !KeyboardHolds(state_, index) && !InputHolds(state_, index))
        indicator->hide();
    SendNoteOff(engine_, static_cast<int16_t>(index), KeyCodeOf(index));
}

}  // namespace vornic
