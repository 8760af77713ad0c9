#pragma once
// The keys at a glance, for the help sheet (F1): the keys of the map in use that play on-screen
// keys, with the notes they play, named as the key labels name them; then its keys that play
// notes and chords of their own, its control keys, and the expression keys that the map leaves
// free. Built from the map itself, so the sheet says what the keys do.

#include <QString>
#include <cstdint>
#include <functional>

#include "player/keymaps/KeyMap.h"
#include "player/window/HelpSheet.h"

namespace vornic {

// `keyName` names a key as the labels on the keys do (empty: by the key's own name).
HelpSheetContent KeysHelp(const KeyMap& map,
                          const std::function<QString(int16_t keyCode)>& keyName);

}  // namespace vornic
