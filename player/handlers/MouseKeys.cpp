/*
 * Plays the on-screen keys with the left mouse button. A press strikes the key under the pointer,
 * a move onto another key releases the old one and strikes the new, and letting the button go ends
 * the drag. state_.MouseKey holds the key being played, negative for none, while dragging_ stays
 * true between keys, so a drag that leaves the keys and comes back plays on.
 */
#include "player/handlers/MouseKeys.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "player/handlers/MidiInput.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

constexpr int kLeftButton = 1;

}  // namespace

// Each kind of key map has its own table of held keys, and OtherKeyMap takes precedence over
// ModeII. An index outside the table in use counts as not held.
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
    // A captured click plays nothing and starts no drag. A click beside the keys has already
    // returned, so the capture goes on waiting.
    if (capture_) {
        capture_(key);
        return;
    }
    dragging_ = true;
    Press(key, y);
}

void MouseKeys::PL_MouseMove(int buttons, int, float x, float y) {
    if (!dragging_) return;
    if (!(buttons & kLeftButton)) {
        // The release happened where this window did not see it.
        PL_MouseUp(kLeftButton, 0, x, y);
        return;
    }
    const int key = resources::KeyAt(x, y);
    // Moving within one key does not strike it again.
    if (key == state_.MouseKey) return;
    Release();
    if (key >= 0) Press(key, y);
}

void MouseKeys::PL_MouseUp(int button, int, float, float) {
    if (button != kLeftButton || !dragging_) return;
    LetGo();
}

void MouseKeys::LetGo() {
    dragging_ = false;
    Release();
}

// The top edge of the key gives kSoftest times the slider's velocity, the bottom edge all of it,
// with a straight line between; a y outside the key counts as its nearest edge. An index without
// an area gets the full velocity.
uint8_t MouseKeys::StruckVelocity(int index, float y, int velocity) {
    const auto areas = resources::PLKeyAreas();
    const auto area =
        std::find_if(areas.begin(), areas.end(),
                     [index](const resources::KeyArea& a) { return a.index == index; });
    const double full = std::clamp(velocity, 0, 127);
    if (area == areas.end() || area->height <= 0) return static_cast<uint8_t>(full);
    const double depth = std::clamp((y - area->top) / area->height, 0.0f, 1.0f);
    const double struck = full * (kSoftest + (1 - kSoftest) * depth);
    // A strike is heard: at least 1 unless the slider itself says 0.
    return static_cast<uint8_t>(std::clamp<long>(std::lround(struck), full > 0 ? 1 : 0, 127));
}

// Ends a drag first, so no note is carried into the capture. An empty function brings normal
// playing back.
void MouseKeys::Capture(std::function<void(int)> capture) {
    LetGo();
    capture_ = std::move(capture);
}

void MouseKeys::Press(int index, float y) {
    state_.MouseKey = index;
    if (forms::Shape* indicator = pl_.SD(index)) indicator->show();
    std::optional<uint8_t> velocity;
    if (velocityFromPosition_) {
        velocity = StruckVelocity(index, y, state_.Velocity);
        if (onStruck) onStruck(*velocity);
    }
    SendNoteOn(engine_, static_cast<int16_t>(index), KeyCodeOf(index), velocity);
}

void MouseKeys::Release() {
    const int index = state_.MouseKey;
    if (index < 0) return;
    // Cleared before the rest, so a second call finds nothing to release.
    state_.MouseKey = -1;
    // A key the computer keyboard or the MIDI input still holds keeps its light.
    if (forms::Shape* indicator = pl_.SD(index);
        indicator && !KeyboardHolds(state_, index) && !InputHolds(state_, index))
        indicator->hide();
    // Sent even when the light stays on, because it ends only the mouse's own hold on the note.
    SendNoteOff(engine_, static_cast<int16_t>(index), KeyCodeOf(index));
}

}  // namespace vornic
