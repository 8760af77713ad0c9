/*
 * Passes one stop request on to the keyboard, the mouse keys and MIDI input.
 */
#include "player/choices/HeldNotes.h"

#include "player/handlers/Keyboard.h"
#include "player/handlers/MidiInput.h"
#include "player/handlers/MouseKeys.h"

namespace vornic {

void HeldNotes::Stop() {
    keyboard_.ReleaseHeldKeys();
    mouseKeys_.LetGo();
    midiInput_.ReleaseAll();
}

}  // namespace vornic
