#pragma once
// The keys at a glance, for the help sheet (F1): the note keys of the layout in use with the
// notes they play, named as the key labels name them, then the control keys of that layout,
// the keys all layouts share, and the expression controls. Built from the tables themselves,
// so the sheet says what the keys do.

#include <QString>
#include <cstdint>
#include <functional>

#include "player/engine/PlayerState.h"
#include "player/window/HelpSheet.h"

namespace vornic {

// `keyName` names a letter or digit key as the labels on the keys do.
HelpSheetContent KeysHelp(const PlayerState& state,
                          const std::function<QString(int16_t keyCode)>& keyName);

}  // namespace vornic
